#pragma once
// Opening a downloaded file with the desktop. A file that would run as a
// program (an executable, a script, a desktop launcher, an execute bit, a
// type the desktop treats as a program) is not opened blindly: the user is
// asked first, with the file's name and type.

#include <string>

// Opens the file or folder with the system (OpenWithShell), after asking
// when it would run. False when the user declined.
bool OpenWithShellChecked(const std::string& path);

// Empty when the file only shows when opened; else its type as a sentence
// part ("a shell script (Shell script)"): our own checks first, then the
// desktop's idea of its type.
std::string RunnableTypeText(const std::string& path);
