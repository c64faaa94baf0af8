#pragma once
// Listing a large store builds a million small records; on a virtual machine
// the page faults of that memory cost more than building them. glibc's
// malloc backs its heap with transparent huge pages when the tunable
// glibc.malloc.hugetlb=1 is set, which it reads only at process start, so the
// programs start themselves once more with it set.

// Call first in main(). Returns only when the process already runs with the
// tunable (or cannot be restarted); otherwise replaces the process.
void RestartWithHugePageMalloc(char** argv);
