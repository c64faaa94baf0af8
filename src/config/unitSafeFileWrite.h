#pragma once
// Replacing a file's whole content so that a crash at any moment leaves
// either the old file or the new one: the bytes go to a temporary file in
// the same directory, are flushed to the disk, and the temporary file is
// renamed over the old one.

#include <string>

// Keeps the old file's permissions; a new file gets mode 0600. False with
// the reason in error; the old file is then untouched and no temporary file
// is left behind.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& error);
