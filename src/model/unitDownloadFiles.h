#pragma once
// What the downloads browser and the viewer do to downloaded files that is
// not a window's business: checking a name typed for a rename, renaming
// without ever replacing a file, and telling whether opening a file with
// the desktop would run it as a program.

#include <string>

// Empty when `name` is a plain file name for a rename; else why it is not
// (a folder part, empty, only dots, control or bidirectional characters,
// too long).
std::string RenameNameProblem(const std::string& name);

enum class eRenameResult { Renamed, TargetExists, Failed };
// Renames `from` to `to`, refusing when `to` exists (any directory entry, a
// dangling link included): the existing file is never replaced. `error`
// gets the system's reason on Failed.
eRenameResult RenameNoReplace(const std::string& from, const std::string& to, std::string& error);

// Empty when opening the file with the desktop only shows it; else what
// kind of thing would run ("a program (ELF)", "a shell script", "a desktop
// launcher", "a file marked executable", ...). Folders never run.
std::string RunnableKind(const std::string& path);
