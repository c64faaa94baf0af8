/*
 * Runs the fetch for one message record. BeginOperations selects the group when the connection is
 * in another, creates an empty temporary file, sets progress to the record's size, and fetches
 * either one article or the parts of a series. An article is written to the file, parsed into a
 * working copy, stored, and only then handed to the shared record and the listeners on the
 * user-interface thread. Series parts go through FetchPartsAtOnce into a cSeriesDecoder, and its
 * faults are logged for the PAR2 check or reported. After the group step, every path drops the
 * record, removes the file and calls Terminate.
 */
#include "tasks/unitTask_FetchBody.h"

#include "decode/unitDownloadFile.h"
#include "decode/unitParseMessage.h"
#include "model/unitArticleCopy.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitArticleListener.h"
#include "tasks/unitDownloadRecord.h"
#include "tasks/unitSeriesDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <fstream>

namespace {

// The record to parse into: the shared record's fields, its headers and
// HTML lines, and an empty body and attachment list.
cMessageRef WorkingCopy(const cMessage& shared)
{
    // Adopt takes the new record's reference, so this copy belongs to the task alone.
    cMessageRef copy = cMessageRef::Adopt(NewMessage(true));
    CopyMessageFields(shared, *copy);
    // The flags start at zero, so the shared record's values are not carried into the parse.
    copy->HasAttachments = 0;
    copy->IsHTML = 0;
    // Headers and HTML lines are copied only when the shared record has lists.
    if (shared.HasLists()) {
        *copy->Headers = *shared.Headers;
        *copy->HtmlBody = *shared.HtmlBody;
    }
    return copy;
}

// The fetched article becomes the shared record's. The read mark stays the
// shared record's own: the user may have changed it meanwhile.
void TakeFetched(cMessage& shared, cMessage& fetched)
{
    const uint8_t read = shared.Read;
    CopyMessageFields(fetched, shared);
    // The read mark from before the copy is put back over the fetched one.
    shared.Read = read;
    shared.Headers = std::move(fetched.Headers);
    shared.Body = std::move(fetched.Body);
    shared.HtmlBody = std::move(fetched.HtmlBody);
    shared.Attachments = std::move(fetched.Attachments);
}

}  // namespace

// Share adds a reference rather than taking over the caller's.
void cTask_FetchBody::SetMessage(cMessage* msg) { Msg = cMessageRef::Share(msg); }

void cTask_FetchBody::AttachEvents()
{
    cTask::AttachEvents();
    if (Connection) Connection->OnBodyProgress = [this](TLiteNNTP2&, int64_t size) { Progress(size); };
}

void cTask_FetchBody::ShowProgress(int64_t value)
{
    // The bar counts in 32 bits: a 3 GiB body shows INT32_MAX on the bar while the text still
    // gives the full size.
    SetProgressAndStatus(static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)),
                         "Fetched " + FormatSize(value) + " out of " + FormatSize(ProgressMaximum) + "...");
}

bool cTask_FetchBody::BeginOperations()
{
    if (!cTask::BeginOperations()) {
        // The record is let go on every way out, so the task never keeps it past its end.
        Msg = {};
        return false;
    }
    AttachEvents();
    std::string tempPath;
    try {
        if (Connection->CurrNewsgroup() != Newsgroup) {
            SetStatus("Selecting group " + Newsgroup + "...");
            if (!Connection->SelectGroup(Newsgroup)) {
                Msg = {};
                Terminate();
                return false;
            }
        }
        tempPath = NewTempFileName();
        // The file is created, empty, before any fetch, so a path that cannot be written fails
        // before anything is downloaded.
        if (!std::ofstream(tempPath, std::ios::binary))
            throw std::runtime_error("Cannot create file \"" + tempPath + "\"");
        ProgressMaximum = Msg->Size;
        SetProgressMax(Msg->Size);
        if (Msg->SeriesParts.empty())
            FetchArticle(tempPath);
        else
            FetchSeries(tempPath);
    } catch (const std::exception& e) {
        // Failures in fetching, parsing or decoding land here; the cleanup below still runs.
        ReportFailure("cTask_FetchBody.BeginOperations", e.what());
    }
    Msg = {};
    // An empty path means the failure came before a temporary file was named.
    if (!tempPath.empty()) std::remove(tempPath.c_str());
    Terminate();
    // The result comes from ErrorFlag, so errors that other calls reported also count.
    return !ErrorFlag;
}

void cTask_FetchBody::FetchArticle(const std::string& tempPath)
{
    SetStatus("Fetching message #" + std::to_string(Msg->ArticleNumber) + "...");
    bool fetched = false;
    {
        // The stream is closed at the end of this scope, before the file is parsed.
        std::ofstream file(tempPath, std::ios::binary | std::ios::app);
        fetched = Connection->GetArticle(akArticle, Msg->ArticleNumber, file);
    }
    FlushProgress();
    if (!fetched) return;  // reported by the connection

    SetStatus("Parsing message...");
    cMessageRef work;
    // The shared record is copied on the user-interface thread because the list row uses it too.
    OnUiThread([&] { work = WorkingCopy(*Msg); });
    ParseMessageFile(tempPath, work.get());
    SetStatus("Storing...");
    // A failed store leaves the shared record as it was.
    if (!StoreArticle(*work)) return;
    SetStatus("Message fetched");
    OnUiThread([&] {
        TakeFetched(*Msg, *work);
        if (auto* listener = ArticleListener()) {
            listener->OnMessageFetched(ServerName, Newsgroup, Msg.get());
            if (Msg->HasAttachments == 1) listener->OnDownloadsChanged();
        }
    });
}

bool cTask_FetchBody::StoreArticle(cMessage& fetched)
{
    const std::string path = GroupStorePath(ServerName, Newsgroup);
    cMailboxHandle store;
    // The handle is given back only after it was obtained.
    if (!GetMailboxForFile(path, store)) {
        ReportError("Couldn't obtain table for file! (" + path + ")");
        return false;
    }
    const bool stored = store->ModifyMessage(&fetched);
    DereferenceMailbox(store);
    if (!stored)
        ReportFailure("cTask_FetchBody.BeginOperations", "The message could not be stored in " + path);
    return stored;
}

// Parts that cannot be had (never seen, refused) are skipped: a yEnc file
// gets a hole there. What came is decoded whatever failed.
void cTask_FetchBody::FetchSeries(const std::string& tempPath)
{
    const std::vector<int64_t> parts = Msg->SeriesParts;
    SetStatus("Preparing to fetch " + std::to_string(parts.size()) + " messages in series..");
    // The decoder writes to the temporary file, bounded by a size it derives from the parts and
    // the record's size.
    cSeriesDecoder decoder(tempPath, cSeriesDecoder::SizeBound(parts, Msg->Size));
    std::vector<std::string> failed;
    // One connection or several: a part whose connection failed (a time-out,
    // a drop) is fetched again on a new one; a refused part is a fault.
    const int connections =
        SeriesConnections(std::count_if(parts.begin(), parts.end(), [](int64_t n) { return n >= 0; }));
    cPartsAtOnce atOnce{{}, connections, Newsgroup, [&](size_t i) { return FetchingText(i, parts.size()); },
                        "never seen"};
    for (int64_t number : parts) atOnce.Requests.push_back({number, {}});
    const int missing = FetchPartsAtOnce(atOnce, decoder, failed);
    FlushProgress();
    SetStatus("Decoding " + BareFileName(tempPath) + "...");
    cSeriesDecoder::cResult result = decoder.Finish(missing);
    // The decoder's problems join the parts that could not be fetched.
    failed.insert(failed.end(), result.Problems.begin(), result.Problems.end());
    Decoded = std::move(result.Files);
    NoteSeriesDownload(Msg->MessageID, Decoded, failed);
    SetStatus((Decoded.empty() ? std::string(NoNameFileName) : BareFileName(Decoded.front())) + " decoded");
    if (!Decoded.empty())
        OnUiThread([] {
            if (auto* listener = ArticleListener()) listener->OnDownloadsChanged();
        });
    if (failed.empty()) return;
    const std::string text =
        "The series " + Quoted(Msg->Subject) + " has faults: " + Joined(failed) + SavedDamagedText(Decoded);
    // The faults are only logged when something was decoded and no error has been reported yet;
    // otherwise they go through ReportError.
    if (FaultsLeftToPar2 && !Decoded.empty() && !ErrorFlag) LogText(text + " (left to the PAR2 check)", lkTask);
    else ReportError(text);
}

std::string cTask_FetchBody::FetchingText(size_t index, size_t total) const
{
    // The index counts from zero: index 0 of 5 reads "(1/5)".
    return "Fetching " + Quoted(Msg->Subject) + " (" + std::to_string(index + 1) + "/" + std::to_string(total) + ")";
}
