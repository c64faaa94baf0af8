/*
 * Builds download tasks from an NZB, and NZBs from a store's binary series. NzbDownloadTasks makes
 * one fetch task per file and, when any file's subject is a PAR2 one, appends one PAR2 check whose
 * file list is computed from the fetch tasks only when that check calls its source. SeriesHeadedBy
 * finds a series among the binary view's top rows. SeriesToNzb turns series heads into NZB files
 * by looking their parts up in the store's records.
 */
#include "tasks/unitNzbDownload.h"

#include "platform/unitPlatform.h"
#include "store/unitMailbox.h"
#include "store/unitMessageViews.h"
#include "tasks/unitTask_FetchNzbFile.h"
#include "tasks/unitTask_Par2.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Record dates are local day counts since 1899-12-30; NZB dates are UTC
// seconds since 1970.
int64_t UnixSeconds(double date)
{
    constexpr double UnixEpochDay = 25569;
    // 25569 is the day of 1970-01-01 in the record count; the local offset is taken off because
    // record dates are local: date 25570.5 at +60 minutes gives 129600 - 3600 = 126000 seconds.
    return std::llround((date - UnixEpochDay) * 86400.0) - int64_t(Platform().LocalUtcOffsetMinutes()) * 60;
}

bool HasPar2(const cNzb& nzb)
{
    return std::any_of(nzb.Files.begin(), nzb.Files.end(), [](const cNzbFile& f) { return IsPar2Subject(f.Subject); });
}

// What the PAR2 check after the downloads works on: the new files and,
// when there are any, the files skipped as already downloaded (a repair
// may need their blocks). Nothing new, nothing to check.
std::vector<std::string> FilesToCheck(const std::vector<std::shared_ptr<cTask_FetchNzbFile>>& fetches)
{
    std::vector<std::string> files, present;
    for (const auto& f : fetches) {
        files.insert(files.end(), f->DecodedFiles().begin(), f->DecodedFiles().end());
        if (!f->PresentFile().empty()) present.push_back(f->PresentFile());
    }
    // Present files are added only when something new was decoded, so a run that skipped every
    // file has nothing to check.
    if (!files.empty()) files.insert(files.end(), present.begin(), present.end());
    return files;
}

}  // namespace

std::vector<std::shared_ptr<cTask>> NzbDownloadTasks(const std::string& account, const cNzb& nzb, bool showWindow)
{
    const bool par2 = HasPar2(nzb);
    std::vector<std::shared_ptr<cTask>> tasks;
    std::vector<std::shared_ptr<cTask_FetchNzbFile>> fetches;
    for (const auto& file : nzb.Files) {
        auto task = std::make_shared<cTask_FetchNzbFile>();
        // Only a file's first group is used; a file with no groups gets an empty group name.
        task->SetTaskInfo(account, file.Groups.empty() ? std::string() : file.Groups.front(), showWindow);
        task->SetFile(file, par2);
        fetches.push_back(task);
        tasks.push_back(task);
    }
    if (!par2) return tasks;
    auto check = std::make_shared<cTask_Par2>();
    check->SetTaskInfo("", "", showWindow);
    // The list is computed only when the source is called; the lambda keeps every fetch task alive
    // through its shared_ptr copies.
    check->SetFilesSource([fetches] { return FilesToCheck(fetches); });
    tasks.push_back(check);
    return tasks;
}

cMessageRef SeriesHeadedBy(cMailbox& store, int64_t number)
{
    cViewOptions options;
    // Incomplete series are shown too, so one with missing parts can still be found by its head.
    options.ShowIncomplete = true;
    cMessageTree tree;
    cViewCounts counts;
    DisplayPostsBinary(store, options, tree, counts);
    for (int32_t row = 0; row < tree.TopLevelCount(); ++row) {
        const int32_t head = tree.Child(-1, row);
        // Only top-level rows are compared, so number must be the first record of a series.
        if (tree.ArticleNumber(head) == number) return tree.MakeMessage(head);
    }
    return {};
}

bool SeriesToNzb(cMailbox& store, const std::string& group, const std::vector<cMessageRef>& series, cNzb& nzb,
                 std::string& error)
{
    cMessageList records;
    if (!store.GetArticlesList(records)) {
        error = "the store of '" + group + "' cannot be read whole";
        return false;
    }
    std::unordered_map<int64_t, const cMessage*> byNumber;
    // emplace keeps the first record seen for a number that occurs twice.
    for (const auto& r : records) byNumber.emplace(r->ArticleNumber, r.get());
    for (const auto& head : series) {
        cNzbFile file{head->From, UnixSeconds(head->Date), head->Subject, {group}, {}};
        const std::vector<int64_t> parts = head->SeriesParts;
        // Segment numbers are 1-based positions in SeriesParts; a negative entry or a number with
        // no record is skipped, leaving a gap in the numbering.
        for (size_t i = 0; i < parts.size(); ++i)
            if (const auto found = byNumber.find(parts[i]); parts[i] >= 0 && found != byNumber.end())
                file.Segments.push_back({int32_t(i + 1), found->second->Size, found->second->MessageID});
        // One series with no part in the store fails the whole call; files already pushed to nzb
        // stay there.
        if (file.Segments.empty()) {
            error = "no part of the series '" + head->Subject + "' is in the store";
            return false;
        }
        nzb.Files.push_back(std::move(file));
    }
    return true;
}
