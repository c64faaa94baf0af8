// tidora-cli: headers fetch.

#include "app/cliTasks.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <charconv>

namespace {
constexpr const char* Synopsis = "headers fetch ACCOUNT GROUP [--all | --older N]";

// All fetches are built alike for the account and group in words[0] and words[1]; only the older
// setting differs.
std::shared_ptr<cTask_FetchHeaders> NewFetch(const std::vector<std::string>& words, bool older)
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo(words[0], words[1], true);
    task->SetAutomatic(false);
    task->SetOlder(older);
    return task;
}

// N of --older: a whole number above 0.
bool ReadCount(const std::string& text, int64_t& count)
{
    // from_chars must consume the whole text and reads no leading '+', so "", "12x", "+5", "0" and
    // "-3" are refused. A value too large for int64_t sets result_out_of_range and is refused too.
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, count);
    return problem == std::errc() && stop == end && count > 0;
}

int RunHeadersFetch(cCliContext& ctx)
{
    // Flags and options are taken before TakePositionals, which would refuse them as unknown.
    const bool all = ctx.Args.TakeFlag("--all");
    std::string olderText;
    const bool older = ctx.Args.TakeOption("--older", olderText);
    std::vector<std::string> words;
    if (!ctx.Args.TakePositionals(2, 2, words)) return CliBadArgs(ctx, Synopsis);
    int64_t count = 0;
    // The count is checked before the --all/--older clash, so "--all --older x" reports the bad
    // number first.
    if (older && !ReadCount(olderText, count))
        return CliBadArgs(ctx, Synopsis, "--older takes a number of headers above 0, not '" + olderText + "'");
    if (all && older) return CliBadArgs(ctx, Synopsis, "--all and --older exclude each other");
    // The store is checked only after every command-line check, so usage errors exit with 2
    // without touching the data.
    if (!RequireGroup(ctx, words[0], words[1])) return ceFailed;
    std::vector<std::shared_ptr<cTask_FetchHeaders>> fetches;
    if (older) {
        fetches.push_back(NewFetch(words, true));
        fetches.back()->SetMostHeaders(count);
    } else if (all) {
        // Every article the store lacks: the new ones and the older ones,
        // without the download limit.
        for (const bool olderOnes : {false, true}) {
            fetches.push_back(NewFetch(words, olderOnes));
            fetches.back()->SetMostHeaders(cTask_FetchHeaders::AllHeaders);
        }
    } else {
        // Without --all or --older, SetMostHeaders is not called, so the fetch keeps the account's
        // download limit.
        fetches.push_back(NewFetch(words, false));
    }
    // The list is converted to the element type RunTasks takes. One status line per task is
    // printed, in task order, only when all succeeded.
    const int code = RunTasks(ctx, {fetches.begin(), fetches.end()});
    if (code == ceOK)
        for (const auto& task : fetches) std::fprintf(ctx.Out, "%s\n", task->LastStatus().c_str());
    return code;
}

const cCliRegistration Registered({
    {"headers fetch", "ACCOUNT GROUP [--all | --older N]",
     "fetch the headers that are new since the last fetch (newest first, up to the account's "
     "download limit) into the group's store; with --older N the N newest of the older headers "
     "missing below the stored ones; with --all every header the store lacks, new and older, "
     "whatever the limit",
     30, RunHeadersFetch},
});
}  // namespace
