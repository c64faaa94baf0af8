/*
 * Implements the platform for a console program: messages go to stderr, the locale is the built-in
 * default, and the trash and the shell are declined.
 */
#include "platform/unitPlatformConsole.h"

#include <cstdio>
#include <ctime>

void cConsolePlatform::RunOnUiThread(const std::function<void()>& fn)
{
    // The lock makes calls from several threads run one at a time, as they would on a single UI
    // thread.
    std::lock_guard lock(UiLock);
    fn();
}

MsgAnswer cConsolePlatform::ShowMessage(const std::string& text, const std::string& caption,
                                        MsgIcon, MsgButtons buttons)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    switch (buttons) {
    case MsgButtons::OK:
    // With no one to answer, an OK or OK/Cancel box counts as acknowledged.
    case MsgButtons::OKCancel: return MsgAnswer::OK;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgAnswer::No;   // never destroy on a guess
    }
    return MsgAnswer::OK;
}

// The defaults of cLocaleFormats, e.g. M/d/yyyy and h:mm AP.
cLocaleFormats cConsolePlatform::Locale() const { return {}; }

int cConsolePlatform::LocalUtcOffsetMinutes() const { return SystemUtcOffsetMinutes(); }

int SystemUtcOffsetMinutes()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is seconds east of UTC; e.g. 3600 gives 60.
    return static_cast<int>(local.tm_gmtoff / 60);
}

bool cConsolePlatform::MoveToRecycleBin(const std::string& path)
{
    std::fprintf(stderr, "No trash on the console; not deleting %s\n", path.c_str());
    return false;
}

bool cConsolePlatform::OpenWithShell(const std::string& target)
{
    std::fprintf(stderr, "Open: %s\n", target.c_str());
    return false;
}
