// tidora-cli: compact.

#include "app/cliCommands.h"
#include "store/unitFolderOperations.h"

namespace {
// Every local folder and newsgroup store in folder tree order, as the
// newsreader's "Compact all" does; stops at the first failure.
int RunCompact(cCliContext& ctx)
{
    std::vector<std::string> none;
    if (!ctx.Args.TakePositionals(0, 0, none)) return CliBadArgs(ctx, "compact");
    cFolderTree tree;
    BuildFolderTree(tree);
    cCompactProgress progress;
    if (ctx.StderrIsTerminal)
        progress.Starting = [&](const std::string& path) {
            std::fprintf(ctx.Err, "Compacting %s...\n", path.c_str());
        };
    progress.Compacted = [&](const std::string& path) { std::fprintf(ctx.Out, "%s\n", path.c_str()); };
    return CompactAllStores(tree, progress).empty() ? ceOK : ceFailed;
}

const cCliRegistration Registered({
    {"compact", "", "compact every store (local folders and groups), giving erased space back",
     90, RunCompact},
});
}  // namespace
