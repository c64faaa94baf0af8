/*
 * Holds the one process-wide platform pointer and builds the failure reports shown through it.
 */
#include "platform/unitPlatform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
// Atomic so that threads calling Platform() see the pointer SetPlatform stored.
std::atomic<cPlatform*> gPlatform{nullptr};
}

cPlatform& Platform()
{
    cPlatform* p = gPlatform.load();
    if (!p) {
        std::fputs("Halbrek Tidora: no platform set\n", stderr);
        std::abort();
    }
    return *p;
}

void SetPlatform(cPlatform* platform) { gPlatform.store(platform); }

std::string FailureReport(const std::string& operation, const std::string& message)
{
    std::string quoted;
    quoted.reserve(message.size() + 2);
    for (char c : message) {
        quoted += c;
        // E.g. it's becomes it''s.
        if (c == '\'') quoted += '\'';
    }
    return "In " + operation + " (): '" + quoted + "'";
}

void ShowFailure(const std::string& operation, const std::string& message)
{
    const std::string text = FailureReport(operation, message);
    // text is captured by reference, which holds because RunOnUiThread waits for fn to finish.
    Platform().RunOnUiThread(
        [&] { Platform().ShowMessage(text, "Error", MsgIcon::Error, MsgButtons::OK); });
}
