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

std::string cTask_FetchNzbFile::FetchingText(int part) const
{
    return "Fetching " + Quoted(File.Subject) + " (" + std::to_string(part) + "/" +
           std::to_string(File.Segments.back().Number) + ")";
}

// Parts run from 1 to the highest segment number; a number the NZB skips is
// a part that never came. The parts fetcher serves a single connection too:
// a part whose connection failed (a time-out, a drop) is fetched again on a
// new one, and a refused one is a fault of the file, not the task's end.
void cTask_FetchNzbFile::FetchSegments(const std::string& tempPath)
{
    const int total = File.Segments.back().Number;
    cSeriesDecoder decoder(tempPath, cSeriesDecoder::SizeBound(std::vector<int64_t>(size_t(total), 0),
                                                               std::max<int64_t>(ProgressMaximum, 0)));
    cPartsAtOnce atOnce{std::vector<cPartRequest>(size_t(total)), SeriesConnections(int64_t(File.Segments.size())),
                        {}, [this](size_t i) { return FetchingText(int(i) + 1); }, "not in the NZB"};
    for (const auto& s : File.Segments) atOnce.Requests[size_t(s.Number - 1)].MessageID = s.MessageID;
    const int missing = FetchPartsAtOnce(atOnce, decoder, Failed);
    FlushProgress();
    Deliver(missing, tempPath, decoder);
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
