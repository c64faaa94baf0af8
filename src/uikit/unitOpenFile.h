#pragma once
// Opening a downloaded file, a folder or a link with the desktop. A file
// that would run as a program (an executable, a script, a desktop launcher,
// an execute bit, a type the desktop treats as a program) is not opened
// blindly: the user is asked first, with the file's name and type. When the
// desktop cannot open it (the file is gone, no program handles its type)
// the user is told why in a message box.

#include <string>

// Opens the file or folder with the system (OpenWithShell), after asking
// when it would run. False when the user declined or it could not be
// opened (the user has been told why).
bool OpenWithShellChecked(const std::string& path);

// Opens a web, mail or news address with the system; false (the user has
// been told why) when no program took it.
bool OpenLinkReported(const std::string& link);

// Empty when the file only shows when opened; else its type as a sentence
// part ("a shell script (Shell script)"): our own checks first, then the
// desktop's idea of its type.
std::string RunnableTypeText(const std::string& path);

// The desktop side of OpenWithShell: hands the target (a local path or an
// address) to the desktop's opener, "xdg-open" when there is one, and
// reports in a message box when the opener says it failed, with its reason.
// False when no opener could be started.
bool OpenWithDesktop(const std::string& target);
