#pragma once
// The platform of the desktop program, on Qt.

#include "platform/unitPlatform.h"

#include <string>

// A Qt time format without its time-zone field ("t" to "tttt" outside
// quotes) and the blank before it: the program shows local times, and the
// date formatter has no zone letter.
std::string WithoutTimeZone(const std::string& format);

class cQtPlatform : public cPlatform {
public:
    void RunOnUiThread(const std::function<void()>& fn) override;
    MsgAnswer ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon,
                          MsgButtons buttons) override;
    cLocaleFormats Locale() const override;
    int LocalUtcOffsetMinutes() const override;
    bool MoveToRecycleBin(const std::string& path) override;
    bool OpenWithShell(const std::string& target) override;
};
