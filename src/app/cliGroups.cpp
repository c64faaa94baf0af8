// tidora-cli: groups fetch, subscribe, unsubscribe.

#include "app/cliTasks.h"
#include "model/unitUtils.h"
#include "store/unitFolderOperations.h"
#include "store/unitMailbox.h"
#include "tasks/unitTask_FetchGroups.h"

#include <filesystem>

namespace {
int RunGroupsFetch(cCliContext& ctx)
{
    std::vector<std::string> words;
    // Takes exactly one word, the account.
    if (!ctx.Args.TakePositionals(1, 1, words)) return CliBadArgs(ctx, "groups fetch ACCOUNT");
    if (!RequireAccount(ctx, words[0])) return ceFailed;
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo(words[0], "(all groups)", false);
    const int code = RunTasks(ctx, {task});
    // The task's last status is printed only when every task succeeded.
    if (code == ceOK) std::fprintf(ctx.Out, "%s\n", task->LastStatus().c_str());
    return code;
}

// Creates an empty store for each group not subscribed yet.
int RunSubscribe(cCliContext& ctx)
{
    std::vector<std::string> words;
    // Takes the account and at least one group, with no upper bound.
    if (!ctx.Args.TakePositionals(2, SIZE_MAX, words))
        return CliBadArgs(ctx, "subscribe ACCOUNT GROUP...");
    if (!RequireAccount(ctx, words[0])) return ceFailed;
    // Every name is validated before any store is created, so one bad name exits with 2 and
    // creates nothing.
    for (size_t i = 1; i < words.size(); ++i) {
        if (!IsPlainName(words[i]))
            return CliFail(ctx, "'" + words[i] + "' cannot be a group name", ceUsage);
    }
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string path = GroupStorePath(words[0], words[i]);
        std::error_code ec;
        // An existing store is skipped and not printed, so the output lists only new subscriptions
        // and a repeated run changes nothing. An error from exists counts as absent, and creation
        // is then tried.
        if (std::filesystem::exists(path, ec)) continue;
        // A failure stops the loop; stores created and printed before it stay.
        if (!cMailbox::CreateEmptyMailbox(path))
            return CliFail(ctx, "cannot create the store of " + words[i]);
        std::fprintf(ctx.Out, "%s\n", words[i].c_str());
    }
    return ceOK;
}

// The shared operation: the store goes to the trash first, the settings are
// erased after; when the store cannot be moved nothing changes.
int RunUnsubscribe(cCliContext& ctx)
{
    std::vector<std::string> words;
    if (!ctx.Args.TakePositionals(2, 2, words))
        return CliBadArgs(ctx, "unsubscribe ACCOUNT GROUP");
    // Both the account and the group's store must exist before anything is moved.
    if (!RequireGroup(ctx, words[0], words[1])) return ceFailed;
    const cUnsubscribeResult result = UnsubscribeGroup(words[0], words[1]);
    // The group name can be printed and the command still exit with 1, when the unsubscription
    // happened but Problem still reports an error.
    if (result.Unsubscribed) std::fprintf(ctx.Out, "%s\n", words[1].c_str());
    return result.Problem.empty() ? ceOK : CliFail(ctx, result.Problem);
}

const cCliRegistration Registered({
    {"groups fetch", "ACCOUNT", "download the server's list of groups into Groups.txt", 20,
     RunGroupsFetch},
    {"subscribe", "ACCOUNT GROUP...", "subscribe to groups (an empty store each)", 21,
     RunSubscribe},
    {"unsubscribe", "ACCOUNT GROUP",
     "unsubscribe: the group's store goes to the desktop trash, its settings are erased", 22,
     RunUnsubscribe},
});
}  // namespace
