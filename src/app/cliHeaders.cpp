// tidora-cli: headers fetch.

#include "app/cliTasks.h"
#include "tasks/unitTask_FetchHeaders.h"

namespace {
int RunHeadersFetch(cCliContext& ctx)
{
    std::vector<std::string> words;
    if (!ctx.Args.TakePositionals(2, 2, words))
        return CliBadArgs(ctx, "headers fetch ACCOUNT GROUP");
    if (!RequireGroup(ctx, words[0], words[1])) return ceFailed;
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo(words[0], words[1], true);
    task->SetAutomatic(false);
    const int code = RunTasks(ctx, {task});
    if (code == ceOK) std::fprintf(ctx.Out, "%s\n", task->LastStatus().c_str());
    return code;
}

const cCliRegistration Registered({
    {"headers fetch", "ACCOUNT GROUP",
     "fetch the headers that are new since the last fetch (newest first, up to the account's "
     "download limit) into the group's store",
     30, RunHeadersFetch},
});
}  // namespace
