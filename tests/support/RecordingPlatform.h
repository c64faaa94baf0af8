#pragma once
// The platform of the tests: a fixed English locale, a settable UTC offset,
// every message box recorded and answered from a queue, every trash and
// shell request recorded.

#include "platform/unitPlatform.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class cRecordingPlatform : public cPlatform {
public:
    struct Shown {
        std::string Text, Caption;
        MsgIcon Icon;
        MsgButtons Buttons;
    };

    void RunOnUiThread(const std::function<void()>& fn) override;
    MsgAnswer ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon,
                          MsgButtons buttons) override;
    cLocaleFormats Locale() const override { return LocaleFormats; }
    int LocalUtcOffsetMinutes() const override { return UtcOffsetMinutes; }
    bool MoveToRecycleBin(const std::string& path) override;
    bool OpenWithShell(const std::string& target) override;

    std::vector<Shown> Messages() const;
    void QueueAnswer(MsgAnswer answer);

    cLocaleFormats LocaleFormats;
    int UtcOffsetMinutes = 0;
    bool TrashWorks = true;
    // Paths the trash refuses even when it works (each is still recorded).
    std::vector<std::string> TrashRefuses;
    std::vector<std::string> Trashed;
    std::vector<std::string> Opened;
    // False: the desktop has no program for what is opened (still recorded).
    bool OpenWorks = true;

private:
    mutable std::recursive_mutex Lock;
    std::vector<Shown> Shown_;
    std::deque<MsgAnswer> Answers;
};

// Installs a fresh recording platform for the life of a test.
class cScopedRecordingPlatform {
public:
    cScopedRecordingPlatform() { SetPlatform(&Platform); }
    ~cScopedRecordingPlatform() { SetPlatform(nullptr); }
    cRecordingPlatform Platform;
};
