#pragma once
// Listing a large store builds a million small records; on a virtual machine
// the page faults of that memory cost more than building them. glibc's
// malloc backs its heap with transparent huge pages when the tunable
// glibc.malloc.hugetlb=1 is set, which it reads only at process start, so the
// programs start themselves once more with it set. They also keep one heap
// for all threads (glibc.malloc.arena_max=1): a task thread's own heap grows
// a page at a time (thousands of mprotect calls and faults per header
// fetch), and its records are freed by the user-interface thread anyway.

// Call first in main(). Returns only when the process already runs with the
// tunable (or cannot be restarted); otherwise replaces the process.
void RestartWithHugePageMalloc(char** argv);
