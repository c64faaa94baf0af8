#pragma once
// Names typed by the user or sent by a server become folder and file names
// under "News": an account's folder, a group's store pair. Only plain names,
// which stay directly inside their folder, are taken; the rest are refused
// with a sentence the user can act on.

#include <string>

// Empty when name can be a file or folder name inside another folder as it
// is; else why not, naming the thing by kind ("server", "group"). Refused:
// empty, only dots, a '/' or '\', control bytes, leading or trailing blanks
// (lost or changed by some file systems), more than 255 bytes.
std::string FolderNameProblem(const std::string& name, const std::string& kind);

// Empty when a new account may take the name; else the message to show: not
// a plain name, or an account of that name exists already. The letter case
// does not count, so an account never lands in another's folder on a file
// system that ignores it.
std::string NewAccountNameProblem(const std::string& name);
