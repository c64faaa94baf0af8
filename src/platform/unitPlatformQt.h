/*
 * Declares the Qt desktop program's cPlatform, which overrides the same six hooks as the console
 * platform but, unlike it, keeps no lock member of its own.
 */
#pragma once
// The platform of the desktop program, on Qt.

#include "platform/unitPlatform.h"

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
