/*
 * Records what the code under test asks of the desktop and gives scripted answers. Each member
 * takes the one recursive lock, so task threads and the test can call in at the same time. A
 * function run by RunOnUiThread can also call back into the platform without blocking on itself.
 */
#include "RecordingPlatform.h"

#include <algorithm>

// Runs fn at once on the calling thread, serialised with every other call under the lock.
void cRecordingPlatform::RunOnUiThread(const std::function<void()>& fn)
{
    std::lock_guard guard(Lock);
    fn();
}

MsgAnswer cRecordingPlatform::ShowMessage(const std::string& text, const std::string& caption,
                                          MsgIcon icon, MsgButtons buttons)
{
    std::lock_guard guard(Lock);
    Shown_.push_back({text, caption, icon, buttons});
    // With no queued answer, a YesNo or YesNoCancel box gets Yes and any other box gets OK.
    if (Answers.empty()) return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel
                                    ? MsgAnswer::Yes
                                    : MsgAnswer::OK;
    MsgAnswer a = Answers.front();
    Answers.pop_front();
    return a;
}

bool cRecordingPlatform::MoveToRecycleBin(const std::string& path)
{
    std::lock_guard guard(Lock);
    Trashed.push_back(path);
    // The path is recorded before the answer is decided, so refused moves also appear in Trashed.
    return TrashWorks && std::find(TrashRefuses.begin(), TrashRefuses.end(), path) == TrashRefuses.end();
}

bool cRecordingPlatform::OpenWithShell(const std::string& target)
{
    std::lock_guard guard(Lock);
    Opened.push_back(target);
    return OpenWorks;
}

std::vector<cRecordingPlatform::Shown> cRecordingPlatform::Messages() const
{
    // Returns a copy taken under the lock, so the caller can iterate over it while other threads
    // add messages.
    std::lock_guard guard(Lock);
    return Shown_;
}

void cRecordingPlatform::QueueAnswer(MsgAnswer answer)
{
    std::lock_guard guard(Lock);
    Answers.push_back(answer);
}
