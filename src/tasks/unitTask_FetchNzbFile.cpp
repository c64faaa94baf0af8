#include "tasks/unitTask_FetchNzbFile.h"

#include "decode/unitDownloadFile.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitArticleListener.h"
#include "tasks/unitDownloadRecord.h"
#include "tasks/unitSeriesDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <fstream>

void cTask_FetchNzbFile::SetFile(cNzbFile file, bool faultsLeftToPar2)
{
    File = std::move(file);
    LeaveFaultsToPar2 = faultsLeftToPar2;
}

// A segment the server refuses is one of the file's faults, not the task's
// end; anything else is reported as by every task.
void cTask_FetchNzbFile::AttachEvents()
{
    cTask::AttachEvents();
    if (!Connection) return;
    auto report = Connection->OnError;
    Connection->OnError = [this, report](TLiteSocket& sender, ErrorTypes type, const std::string& text) {
        LastErrorType = type;
        if (type == etArticle && sender.Connected()) LogText(LogLineText(text), lkTask);
        else if (report) report(sender, type, text);
    };
    Connection->OnBodyProgress = [this](TLiteNNTP2&, int64_t size) { Progress(size); };
}

void cTask_FetchNzbFile::ShowProgress(int64_t value)
{
    SetProgressAndStatus(static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)),
                         "Fetched " + FormatSize(value) + " out of " + FormatSize(ProgressMaximum) + "...");
}

bool cTask_FetchNzbFile::BeginOperations()
{
    if (!cTask::BeginOperations()) return false;
    AttachEvents();
    if (File.Segments.empty()) {
        ReportError("The file " + Quoted(File.Subject) + " has no segments");
        Terminate();
        return false;
    }
    // Checked with the connection in hand: the task before hands its use of
    // the connection on to this one, which must hand it on in turn.
    if (AlreadyDownloaded()) {
        Terminate();
        return true;
    }
    std::string tempPath;
    try {
        tempPath = NewTempFileName();
        if (!std::ofstream(tempPath, std::ios::binary))
            throw std::runtime_error("Cannot create file \"" + tempPath + "\"");
        for (const auto& s : File.Segments) ProgressMaximum += s.Bytes;
        SetProgressMax(static_cast<int32_t>(std::min<int64_t>(ProgressMaximum, INT32_MAX)));
        FetchSegments(tempPath);
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchNzbFile.BeginOperations", e.what());
    }
    if (!tempPath.empty()) std::remove(tempPath.c_str());
    Terminate();
    return !ErrorFlag;
}

// The file came whole before (by its first segment) and is still as it
// came: fetching it again would only add a copy under a new name.
bool cTask_FetchNzbFile::AlreadyDownloaded()
{
    Present = WholeDownloadPresent(File.Segments.front().MessageID);
    if (Present.empty()) return false;
    const std::string text = "Skipped " + Quoted(File.Subject) + ", already downloaded: " + BareFileName(Present);
    LogText(text, lkTask);
    SetStatus(text);
    return true;
}

bool cTask_FetchNzbFile::MayGoOn() const { return LastErrorType == etArticle && Connection->Connected(); }

std::string cTask_FetchNzbFile::FetchingText(int part) const
{
    return "Fetching " + Quoted(File.Subject) + " (" + std::to_string(part) + "/" +
           std::to_string(File.Segments.back().Number) + ")";
}

// Parts run from 1 to the highest segment number; a number the NZB skips is
// a part that never came.
void cTask_FetchNzbFile::FetchSegments(const std::string& tempPath)
{
    const int total = File.Segments.back().Number;
    cSeriesDecoder decoder(tempPath, cSeriesDecoder::SizeBound(std::vector<int64_t>(size_t(total), 0),
                                                               std::max<int64_t>(ProgressMaximum, 0)));
    int missing = 0;
    if (const int connections = SeriesConnections(int64_t(File.Segments.size())); connections > 1) {
        cPartsAtOnce atOnce{std::vector<cPartRequest>(size_t(total)), connections, {},
                            [this](size_t i) { return FetchingText(int(i) + 1); }, "not in the NZB"};
        for (const auto& s : File.Segments) atOnce.Requests[size_t(s.Number - 1)].MessageID = s.MessageID;
        missing = FetchPartsAtOnce(atOnce, decoder, Failed);
    } else {
        missing = FetchSegmentsInTurn(decoder);
    }
    FlushProgress();
    Deliver(missing, tempPath, decoder);
}

int cTask_FetchNzbFile::FetchSegmentsInTurn(cSeriesDecoder& decoder)
{
    const int total = File.Segments.back().Number;
    int missing = 0;
    auto next = File.Segments.begin();
    for (int part = 1; part <= total; ++part) {
        const bool listed = next != File.Segments.end() && next->Number == part;
        LogText(FetchingText(part), lkTask);
        std::ostream& out = decoder.BeginPart(part);
        const bool fetched = listed && Connection->GetBodyByID((next++)->MessageID, out);
        if (const std::string problem = decoder.EndPart(fetched); !problem.empty()) Failed.push_back(problem);
        if (fetched) continue;
        ++missing;
        Failed.push_back("part " + std::to_string(part) + (listed ? ": not fetched" : ": not in the NZB"));
        if (listed && !MayGoOn()) {
            missing += total - part;
            if (part < total)
                Failed.push_back("parts " + std::to_string(part + 1) + " to " + std::to_string(total) +
                                 ": not fetched");
            break;
        }
    }
    return missing;
}

void cTask_FetchNzbFile::Deliver(int missing, const std::string& tempPath, cSeriesDecoder& decoder)
{
    SetStatus("Decoding " + BareFileName(tempPath) + "...");
    cSeriesDecoder::cResult result = decoder.Finish(missing);
    Failed.insert(Failed.end(), result.Problems.begin(), result.Problems.end());
    Decoded = std::move(result.Files);
    NoteSeriesDownload(File.Segments.front().MessageID, Decoded, Failed);
    SetStatus((Decoded.empty() ? std::string(NoNameFileName) : BareFileName(Decoded.front())) + " decoded");
    if (!Decoded.empty())
        OnUiThread([] {
            if (auto* listener = ArticleListener()) listener->OnDownloadsChanged();
        });
    if (Failed.empty() || ErrorFlag) return;
    const std::string text =
        "The file " + Quoted(File.Subject) + " has faults: " + Joined(Failed) + SavedDamagedText(Decoded);
    if (LeaveFaultsToPar2 && !Decoded.empty()) LogText(text + " (left to the PAR2 check)", lkTask);
    else ReportError(text);
}
