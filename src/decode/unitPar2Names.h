#pragma once
// The names of the files a PAR2 file describes. A repair writes files under
// these names, and the PAR2 file came from outside: before any repair runs,
// every name it holds must be a plain file name, so that nothing can be
// written beyond the downloads folder.

#include <string>
#include <vector>

// The names of every file description packet in the file (a packet is
// looked for at every place, as a repair would find it). False with error
// set when the file cannot be read.
bool ReadPar2FileNames(const std::string& path, std::vector<std::string>& names, std::string& error);

// A name that stays in the folder it is written in: not empty, no folder
// separator of any system, not "." or "..", no control byte.
bool IsPlainFileName(const std::string& name);
