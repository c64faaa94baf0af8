// tidora-cli: nzb fetch, nzb export. An NZB's files are downloaded by
// message id (and checked with their PAR2 files when it has them); series of
// a group's binary view are written as an NZB.

#include "app/cliDamaged.h"
#include "app/cliTasks.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitNzbDownload.h"
#include "tasks/unitTask_FetchNzbFile.h"

#include <charconv>

namespace {

const char* const FetchSynopsis = "nzb fetch ACCOUNT FILE.nzb";
const char* const ExportSynopsis = "nzb export ACCOUNT GROUP NUMBER...";

int RunNzbFetch(cCliContext& ctx)
{
    std::vector<std::string> words;
    if (!ctx.Args.TakePositionals(2, 2, words)) return CliBadArgs(ctx, FetchSynopsis);
    if (!RequireAccount(ctx, words[0])) return ceFailed;
    cNzb nzb;
    std::string error;
    // A file that cannot be read or parsed exits with 1 and starts no download.
    if (!ReadNzbFile(words[1], nzb, error)) return CliFail(ctx, "the NZB '" + words[1] + "' is refused: " + error);
    const auto tasks = NzbDownloadTasks(words[0], nzb, true);
    const int code = RunTasks(ctx, tasks);
    // Files with faults are still saved; those the PAR2 check did not make
    // whole fail the command.
    std::vector<std::string> saved;
    // Only cTask_FetchNzbFile tasks contribute saved files; dynamic_cast gives null for any other
    // task in the list, and those are skipped.
    for (const auto& task : tasks)
        if (const auto* fetch = dynamic_cast<const cTask_FetchNzbFile*>(task.get()))
            saved.insert(saved.end(), fetch->DecodedFiles().begin(), fetch->DecodedFiles().end());
    // Saved paths are printed even when a task failed, before any damage report.
    for (const auto& path : saved) std::fprintf(ctx.Out, "%s\n", path.c_str());
    // ReportDamagedFiles can only raise the code to ceFailed; a failure from RunTasks is passed
    // through unchanged.
    return ReportDamagedFiles(ctx, saved, code);
}

// Each word must be a whole number with nothing after it. from_chars accepts a leading '-', so
// "-5" passes. The first bad word is returned in bad, and numbers parsed before it stay in
// numbers.
bool ParseNumbers(const std::vector<std::string>& words, std::vector<int64_t>& numbers, std::string& bad)
{
    for (const auto& w : words) {
        int64_t n = 0;
        const auto [at, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
        if (ec != std::errc() || at != w.data() + w.size()) {
            bad = w;
            return false;
        }
        numbers.push_back(n);
    }
    return true;
}

// The series in the order given, read from the group's store.
int CollectSeries(cCliContext& ctx, const std::string& account, const std::string& group,
                  const std::vector<int64_t>& numbers, cNzb& nzb)
{
    // Once opened, the store is released by the single DereferenceMailbox call below; the
    // missing-series case leaves the loop with break so that it reaches that call.
    cMailboxHandle store;
    if (!GetMailboxForFile(GroupStorePath(account, group), store))
        return CliFail(ctx, "the store of '" + group + "' cannot be opened");
    std::vector<cMessageRef> series;
    std::string error;
    for (const int64_t n : numbers) {
        // An empty reference marks an article that heads no binary series; the first one stops the
        // loop.
        series.push_back(SeriesHeadedBy(*store, n));
        if (!series.back()) error = "no binary series begins with article " + std::to_string(n) + " in '" + group + "'";
        if (!error.empty()) break;
    }
    // The NZB is built only when every number named a series, and it keeps the order the numbers
    // were given in.
    if (error.empty()) SeriesToNzb(*store, group, series, nzb, error);
    DereferenceMailbox(store);
    return error.empty() ? ceOK : CliFail(ctx, error);
}

int RunNzbExport(cCliContext& ctx)
{
    std::vector<std::string> words;
    // Takes the account, the group and at least one number.
    if (!ctx.Args.TakePositionals(3, SIZE_MAX, words)) return CliBadArgs(ctx, ExportSynopsis);
    std::vector<int64_t> numbers;
    std::string bad;
    // The numbers are checked before the group, so a malformed number exits with 2 before the
    // store is looked at.
    if (!ParseNumbers({words.begin() + 2, words.end()}, numbers, bad))
        return CliBadArgs(ctx, ExportSynopsis, "'" + bad + "' is not an article number");
    if (!RequireGroup(ctx, words[0], words[1])) return ceFailed;
    cNzb nzb;
    if (const int code = CollectSeries(ctx, words[0], words[1], numbers, nzb); code != ceOK) return code;
    std::string text, error;
    if (!WriteNzb(nzb, text, error)) return CliFail(ctx, error);
    // The NZB text goes to stdout unchanged, with nothing added after it.
    std::fwrite(text.data(), 1, text.size(), ctx.Out);
    return ceOK;
}

// Orders 52 and 53 place these after the headers command and before compact (90) in the help.
const cCliRegistration Registered({
    {"nzb fetch", "ACCOUNT FILE.nzb",
     "download every file the NZB lists, by message id, into the downloads folder (decoded as a "
     "series download is); when the NZB holds PAR2 files, the downloads are verified and repaired "
     "where needed with the installed par2 program. Prints the new files' paths; a file already "
     "downloaded whole is skipped. A file left damaged is named with its faults on stderr and "
     "the command fails. A malformed NZB is refused with its line and the reason",
     52, RunNzbFetch},
    {"nzb export", "ACCOUNT GROUP NUMBER...",
     "write the binary series that begin with the given articles (numbers as 'list --binary' "
     "shows them) as an NZB to stdout",
     53, RunNzbExport},
});

}  // namespace
