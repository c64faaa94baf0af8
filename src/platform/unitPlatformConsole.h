#pragma once
// The platform of tidora-cli: messages go to stderr, questions take their
// default answer, the main thread is the "UI thread" and hand-overs are
// serialised by one lock.

#include "platform/unitPlatform.h"

#include <mutex>

class cConsolePlatform : public cPlatform {
public:
    void RunOnUiThread(const std::function<void()>& fn) override;
    MsgAnswer ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon,
                          MsgButtons buttons) override;
    cLocaleFormats Locale() const override;
    int LocalUtcOffsetMinutes() const override;
    bool MoveToRecycleBin(const std::string& path) override;
    bool OpenWithShell(const std::string& target) override;

private:
    std::recursive_mutex UiLock;
};

// Local time minus UTC in minutes, from the C library's time zone.
int SystemUtcOffsetMinutes();
