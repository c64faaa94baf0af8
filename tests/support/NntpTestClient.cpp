/*
 * Turns every event of a TLiteNNTP2 into an entry in the public lists of cRecordingNntp, so a
 * protocol test can read afterwards, in order, what the client reported, read and wrote. Notify
 * events keep only their names. Progress events keep name and value together in one shared list,
 * which ProgressOf filters by name.
 */
#include "NntpTestClient.h"

cRecordingNntp::cRecordingNntp()
{
    OnError = [this](TLiteSocket&, ErrorTypes type, const std::string& text) {
        Errors.push_back({type, text});
    };
    OnReadFromSocket = [this](TLiteSocket&, const std::string& text) { Received.push_back(text); };
    OnWriteToSocket = [this](TLiteSocket&, const std::string& text) { Sent.push_back(text); };
    // Every notify handler is the same closure with a different name. The names are string
    // literals, so the captured pointer stays valid for the object's life.
    auto notify = [this](const char* name) {
        return [this, name](TLiteSocket&) { Notified.emplace_back(name); };
    };
    OnBeforeConnect = notify("BeforeConnect");
    OnConnect = notify("Connect");
    OnDisconnecting = notify("Disconnecting");
    OnDisconnect = notify("Disconnect");
    OnBeforeBody = notify("BeforeBody");
    OnAfterBody = notify("AfterBody");
    OnBeforePost = notify("BeforePost");
    OnAfterPost = notify("AfterPost");
    OnBeforeXOver = notify("BeforeXOver");
    OnAfterXOver = notify("AfterXOver");
    auto progress = [this](const char* name) {
        return [this, name](TLiteNNTP2&, int32_t value) { Progressed.emplace_back(name, value); };
    };
    OnBodyProgress = progress("Body");
    OnPostProgress = progress("Post");
    OnListProgress = progress("List");
    OnXOverProgress = progress("XOver");
}

std::vector<int32_t> cRecordingNntp::ProgressOf(const std::string& event) const
{
    std::vector<int32_t> values;
    // With Progressed {("Body",1), ("Post",5), ("Body",3)}, ProgressOf("Body") gives {1, 3},
    // keeping the order in which the events came.
    for (const auto& [name, value] : Progressed)
        if (name == event) values.push_back(value);
    return values;
}
