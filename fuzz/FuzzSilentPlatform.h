#pragma once
// The platform of the fuzz targets: reports are expected, so message boxes
// are answered at once and forgotten; the fuzzer only looks for crashes.

#include "platform/unitPlatform.h"

class cSilentPlatform : public cPlatform {
public:
    void RunOnUiThread(const std::function<void()>& fn) override { fn(); }
    MsgAnswer ShowMessage(const std::string&, const std::string&, MsgIcon, MsgButtons) override
    {
        return MsgAnswer::OK;
    }
    cLocaleFormats Locale() const override { return {}; }
    int LocalUtcOffsetMinutes() const override { return 0; }
    bool MoveToRecycleBin(const std::string&) override { return false; }
    bool OpenWithShell(const std::string&) override { return false; }
};
