// Fuzzes the reading side of the message store: the input becomes both the
// index file and the body file of a pair, which is listed, whose bodies are
// read, whose listed records must come back unchanged when stored anew, and
// whose unfinished last record, if any, is cut without losing a whole one.

#include "FuzzSilentPlatform.h"
#include "model/unitAppPaths.h"
#include "platform/unitPlatform.h"
#include "store/unitMailbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string gWorkDir;

void RemoveWorkDir() { std::filesystem::remove_all(gWorkDir); }

std::string WorkDir()
{
    if (gWorkDir.empty()) {
        // In memory where the system has it: the store flushes its files
        // and directories, which on a disk would slow every run tenfold.
        std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/fuzz_mdx_XXXXXX"
                                                                        : "/tmp/fuzz_mdx_XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        static cSilentPlatform platform;
        SetPlatform(&platform);
        SetAppPaths(pattern);
        gWorkDir = pattern + "/";
        std::atexit(RemoveWorkDir);
    }
    return gWorkDir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

bool SameStoredFields(const cMessage& a, const cMessage& b)
{
    return a.Subject == b.Subject && a.From == b.From && a.FromName == b.FromName &&
           a.FromEmail == b.FromEmail && a.CC == b.CC && a.BCC == b.BCC &&
           a.ServerName == b.ServerName && a.Newsgroups == b.Newsgroups &&
           a.MessageID == b.MessageID && a.References == b.References &&
           a.ThreadPath == b.ThreadPath && a.ThreadDepth == b.ThreadDepth &&
           a.ArticleNumber == b.ArticleNumber && a.Size == b.Size &&
           std::memcmp(&a.Date, &b.Date, sizeof a.Date) == 0 && a.Read == b.Read &&
           a.FromMe == b.FromMe && a.HasBody == b.HasBody && a.HasAttachments == b.HasAttachments && a.IsHTML == b.IsHTML;
}

// Listed records stored in a fresh pair list back with the same fields.
// Records whose body could not be read cannot be stored and are left out.
void CheckRoundTrip(const cMessageList& listed, const std::string& dir)
{
    const std::string copy = dir + "copy.mdx";
    if (!cMailbox::CreateEmptyMailbox(copy)) std::abort();
    cMailbox store;
    if (!store.LoadFile(copy)) std::abort();
    std::vector<const cMessage*> stored;
    for (size_t i = 0; i < listed.size() && i < 16; ++i) {
        cMessage* msg = listed[i].get();
        if (msg->HasBody == 1 && !msg->HasLists()) continue;
        if (!store.AddMessage(msg)) std::abort();
        stored.push_back(msg);
    }
    cMessageList again;
    if (!store.GetArticlesList(again) || again.size() != stored.size()) std::abort();
    for (size_t i = 0; i < stored.size(); ++i)
        if (!SameStoredFields(*stored[i], *again[i])) std::abort();
}

// Cutting an unfinished last record keeps every whole record, and after the
// cut the whole file lists.
void CheckTailCut(cMailbox& store, size_t listedBefore)
{
    if (!store.CutIncompleteTail()) return;
    cMessageList again;
    if (!store.GetArticlesList(again) || again.size() != listedBefore) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = WorkDir();
    const std::string index = dir + "fuzz.mdx";
    WriteFile(index, data, size);
    WriteFile(BodyFileName(index), data, size);

    cMailbox store;
    if (!store.LoadFile(index)) std::abort();
    cMessageList listed;
    store.GetArticlesList(listed);
    for (size_t i = 0; i < listed.size() && i < 16; ++i) store.GetFullMessage(listed[i].get());
    if (!listed.empty()) {
        listed[0]->Read ^= 1;
        store.ModifyMessage_Soft(listed[0].get());
    }
    CheckRoundTrip(listed, dir);
    CheckTailCut(store, listed.size());
    return 0;
}
