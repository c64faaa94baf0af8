// tidora-cli: compact.

#include "app/cliCommands.h"
#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"

namespace {
// Every local folder and newsgroup store in folder tree order, as the
// newsreader's "Compact all" does; stops at the first failure.
int RunCompact(cCliContext& ctx)
{
    std::vector<std::string> none;
    if (!ctx.Args.TakePositionals(0, 0, none)) return CliBadArgs(ctx, "compact");
    cFolderTree tree;
    BuildFolderTree(tree);
    bool ok = true;
    tree.ForEachNode([&](cFolderNode& node) {
        if (!ok || (node.Info.Kind != fkLocalFolder && node.Info.Kind != fkNewsgroup)) return;
        if (ctx.StderrIsTerminal)
            std::fprintf(ctx.Err, "Compacting %s...\n", node.Info.Path.c_str());
        ok = cMailbox::CompactMailbox(node.Info.Path);
        if (ok) std::fprintf(ctx.Out, "%s\n", node.Info.Path.c_str());
    });
    return ok ? ceOK : ceFailed;
}

const cCliRegistration Registered({
    {"compact", "", "compact every store (local folders and groups), giving erased space back",
     90, RunCompact},
});
}  // namespace
