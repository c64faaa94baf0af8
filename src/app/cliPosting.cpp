// tidora-cli: post. The article is composed as the compose window does it,
// saved in "Unsent" and sent by the post task, which moves it to "Sent"
// once the server has taken it. A refused post leaves it in "Unsent".

#include "app/cliTasks.h"
#include "config/unitComposedArticle.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitTask_PostMessage.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <utility>

namespace {

namespace fs = std::filesystem;

const char* const PostSynopsis =
    "post --account A --groups G --subject S --from F [--references IDS] [--attach FILE]... < body";

struct cPostArgs {
    std::string Account, Groups, Subject, From;
    std::string References;                // a reply's thread path; empty for a new article
    std::vector<std::string> Attachments;  // absolute paths
};

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

int TakePostArgs(cCliContext& ctx, cPostArgs& args)
{
    bool given = true;
    const std::pair<const char*, std::string*> options[] = {
        {"--account", &args.Account}, {"--groups", &args.Groups},
        {"--subject", &args.Subject}, {"--from", &args.From}};
    for (const auto& [name, value] : options) given = ctx.Args.TakeOption(name, *value) && given;
    ctx.Args.TakeOption("--references", args.References);
    const auto attached = ctx.Args.TakeOptionAll("--attach");
    std::vector<std::string> rest;
    if (!ctx.Args.TakePositionals(0, 0, rest)) return CliBadArgs(ctx, PostSynopsis);
    if (!given) return CliBadArgs(ctx, PostSynopsis, "--account, --groups, --subject and --from are needed");
    if (Blank(args.Groups) || Blank(args.From))
        return CliFail(ctx, "Both the newsgroups and identity fields must be filled out!", ceUsage);
    if (!RequireAccount(ctx, args.Account)) return ceFailed;
    for (const auto& file : attached) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return CliFail(ctx, "no such file: " + file);
        args.Attachments.push_back(fs::absolute(file).string());
    }
    return ceOK;
}

// "Unsent" and "Sent" exist once the newsreader has run; a data directory
// made by tidora-cli alone gets them here.
void EnsureLocalFolder(const std::string& folder)
{
    const std::string path = LocalFolderPath(folder);
    std::error_code ec;
    if (!fs::exists(path, ec)) cMailbox::CreateEmptyMailbox(path);
}

bool SaveToUnsent(cCliContext& ctx, cMessage* msg)
{
    for (const char* folder : {"Unsent", "Sent"}) EnsureLocalFolder(folder);
    cMailboxHandle unsent;
    if (!GetMailboxForFile(LocalFolderPath("Unsent"), unsent)) {
        CliFail(ctx, "the folder Unsent cannot be opened");
        return false;
    }
    const bool saved = unsent->AddMessage(msg);
    DereferenceMailbox(unsent);
    if (!saved) CliFail(ctx, "the article could not be saved in Unsent");
    return saved;
}

int RunPost(cCliContext& ctx)
{
    cPostArgs args;
    if (const int code = TakePostArgs(ctx, args); code != ceOK) return code;
    std::string body(std::istreambuf_iterator<char>(std::cin), {});
    // A script's text goes out as given, without the window's line wrapping.
    cMessageRef msg = ComposeMessage({args.Account, args.From, args.Subject, args.Groups,
                                      args.References, std::move(body), args.Attachments});
    if (!SaveToUnsent(ctx, msg.get())) return ceFailed;
    auto task = std::make_shared<cTask_PostMessage>();
    task->SetTaskInfo(msg->ServerName, msg->Newsgroups, true);
    task->SetMessage(msg.get(), LocalFolderPath("Unsent"));
    const int code = RunTasks(ctx, {task});
    if (task->Posted())
        std::fprintf(ctx.Out, "%s\n", msg->MessageID.c_str());
    else
        CliFail(ctx, "the article was not posted; it stays in Unsent");
    return code;
}

const cCliRegistration Registered({
    {"post", "--account A --groups G --subject S --from F [--references IDS] [--attach FILE]... < body",
     "post an article with the text read from stdin (attached files go uuencoded after it); "
     "--references makes it a reply to the article whose thread path (its References and "
     "Message-ID) is given; "
     "it is kept in Unsent until the server takes it, then moved to Sent. Prints its "
     "Message-ID",
     60, RunPost},
});

}  // namespace
