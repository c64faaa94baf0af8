#pragma once
// The platform of tidora-cli: the console platform, with the desktop trash
// (the freedesktop.org layout under $XDG_DATA_HOME/Trash) for what the
// program moves to the recycle bin, so unsubscribing from a script loses
// nothing for good.

#include "platform/unitPlatformConsole.h"

#include <string>

class cCliPlatform : public cConsolePlatform {
public:
    bool MoveToRecycleBin(const std::string& path) override;
};

// Moves the file into the user's trash with its ".trashinfo" record. False
// with the reason when it cannot (the file then stays where it is).
bool MoveToDesktopTrash(const std::string& path, std::string& error);
