#pragma once
// Renaming and deleting downloaded files for the downloads browser, with
// the questions and reports the user sees (through the platform's message
// boxes). Nothing here leaves the folder a file is in.

#include <string>
#include <vector>

// Renames folder + oldName to folder + newName. The new name must be a
// plain file name and must not exist: an existing file is never replaced.
// Reports "Renaming of file failed!" with the reason and returns an empty
// path on failure; returns the new full path on success.
std::string RenameDownloadedFile(const std::string& folder, const std::string& oldName,
                                 const std::string& newName);

// Asks "Are you certain you want to erase N file(s)?"; on Yes moves each
// path to the desktop trash. What cannot go to the trash is deleted for
// good only when the user agrees to a second question. Reports what was
// left. Returns the paths that are gone (none when the user said No).
std::vector<std::string> DeleteDownloadedFiles(const std::vector<std::string>& paths);
