// tidora-cli: list, body fetch, series fetch. The list is the message list
// of the newsreader, built by the same code: threaded or binary.

#include "app/cliDamaged.h"
#include "app/cliRowFormat.h"
#include "app/cliTasks.h"
#include "config/unitOptionKeys.h"
#include "model/unitArticleNumber.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "store/unitMessageListOrder.h"
#include "store/unitMessageViews.h"
#include "tasks/unitTask_FetchBody.h"

#include <algorithm>
#include <charconv>

namespace {

// Printed by CliBadArgs whenever the list command's words or options are rejected.
const char* const ListSynopsis =
    "list ACCOUNT GROUP [--binary [--incomplete]] [--unread-only] [--sort COLUMN[:down]] "
    "[--format tsv|json]";

// Gives the store back to the registry however the command ends.
struct cStoreUse {
    // Filled by OpenGroupStore; the destructor hands it back when the cStoreUse leaves scope, on
    // every return path of the command.
    cMailboxHandle Store;
    ~cStoreUse() { DereferenceMailbox(Store); }
};

bool OpenGroupStore(cCliContext& ctx, const std::string& account, const std::string& group,
                    cStoreUse& use)
{
    // GroupStorePath turns ACCOUNT and GROUP into the store's file; when it cannot be opened, the
    // error names the group only.
    if (GetMailboxForFile(GroupStorePath(account, group), use.Store)) return true;
    CliFail(ctx, "the store of '" + group + "' cannot be opened");
    return false;
}

bool ParseNumber(const std::string& text, int64_t& number)
{
    // Only text that ParseArticleNumber reads as anOk and that is at least 1 passes, so "0" and
    // "-5" are refused as article numbers.
    return ParseArticleNumber(text, number) == anOk && number >= 1;
}

// Article numbers address a group's records: ACCOUNT GROUP NUMBER.
bool TakeArticleAddress(cCliContext& ctx, const std::string& synopsis, std::vector<std::string>& words,
                        int64_t& number, int& code)
{
    // Exactly three words, ACCOUNT, GROUP and NUMBER; too few or too many gives the synopsis with
    // the usage result.
    if (!ctx.Args.TakePositionals(3, 3, words)) {
        code = CliBadArgs(ctx, synopsis);
        return false;
    }
    if (!ParseNumber(words[2], number)) {
        code = CliBadArgs(ctx, synopsis, "'" + words[2] + "' is not an article number");
        return false;
    }
    // From here on, a false return comes from RequireGroup, and the caller returns ceFailed rather
    // than a usage code.
    code = ceFailed;
    return RequireGroup(ctx, words[0], words[1]);
}

// The window's sort: a column by its caption, ascending unless ":down".
struct cListSort {
    // Non-negative values are the column numbers SortColumnByName returns.
    int Column = -1;  // -1: the tree's own order
    bool Descending = false;
};

bool ParseListSort(const std::string& text, cListSort& sort)
{
    // Example: "datetime:down" splits at the colon into "datetime" and ":down", which means
    // descending; "size" has no colon, so substr(0, npos) keeps the whole text and the suffix is
    // empty. Any other suffix, such as ":up" or a bare ":", fails the parse even when the column
    // is known.
    const size_t colon = text.find(':');
    const std::string suffix = colon == std::string::npos ? "" : text.substr(colon);
    sort.Column = SortColumnByName(text.substr(0, colon));
    sort.Descending = suffix == ":down";
    return sort.Column >= 0 && (suffix.empty() || sort.Descending);
}

// Writes the rows in tree order (sorted as the window sorts when asked), in
// large blocks.
void PrintRows(cCliContext& ctx, const cMessageTree& tree, const cListSort& sort, eRowFormat format,
               bool binary)
{
    // The top-level slots; when a sort was given, SortChildSlots reorders the sibling rows by that
    // column, and otherwise the tree's own order stands.
    std::vector<int32_t> slots = tree.ChildSlots();
    if (sort.Column >= 0) SortChildSlots(tree, slots, sort.Column, sort.Descending);
    std::string block;
    tree.ForEachInSlotOrder(slots, [&](int32_t node, int32_t depth) {
        block += FormatRow(format, tree.Headers(), tree.Node(node).Record, depth, binary);
        // Rows are gathered and written once the block reaches 1 MiB (1 << 20 bytes), so a large
        // group costs few fwrite calls without holding every row in memory at once.
        if (block.size() >= (1 << 20)) {
            std::fwrite(block.data(), 1, block.size(), ctx.Out);
            block.clear();
        }
    });
    // Writes the last, partly filled block; when there are no rows it is empty.
    std::fwrite(block.data(), 1, block.size(), ctx.Out);
}

int RunList(cCliContext& ctx)
{
    // TSV unless --format says otherwise; the value is checked only after all options have been
    // taken.
    std::string formatName = "tsv";
    ctx.Args.TakeOption("--format", formatName);
    std::string sortText;
    const bool sorted = ctx.Args.TakeOption("--sort", sortText);
    cViewOptions options;
    const bool binary = ctx.Args.TakeFlag("--binary");
    options.ShowIncomplete = ctx.Args.TakeFlag("--incomplete");
    options.OnlyThreadsWithUnread = ctx.Args.TakeFlag("--unread-only");
    // GoTheExtraMile comes from the options file, not from the command line.
    options.GoTheExtraMile = OptionKeys::GoTheExtraMile.Read();
    std::vector<std::string> words;
    // Every option has been taken by now, so the two words asked for here are ACCOUNT and GROUP.
    if (!ctx.Args.TakePositionals(2, 2, words)) return CliBadArgs(ctx, ListSynopsis);
    if (formatName != "tsv" && formatName != "json")
        return CliBadArgs(ctx, ListSynopsis, "unknown format '" + formatName + "'");
    // --incomplete only matters to the binary view, so on its own it is a usage error rather than
    // being ignored.
    if (options.ShowIncomplete && !binary) return CliBadArgs(ctx, ListSynopsis, "--incomplete needs --binary");
    cListSort sort;
    if (sorted && !ParseListSort(sortText, sort))
        return CliBadArgs(ctx, ListSynopsis,
                          "unknown sort '" + sortText + "' (subject, author, datetime or size, "
                          "with :down for descending)");
    // All usage checks come before RequireGroup and the store is opened, so a malformed command
    // touches no data.
    if (!RequireGroup(ctx, words[0], words[1])) return ceFailed;
    cStoreUse use;
    if (!OpenGroupStore(ctx, words[0], words[1], use)) return ceFailed;
    cMessageTree tree;
    cViewCounts counts;
    // whole tells whether the view was built completely; the rows that were built are printed
    // either way, and the command then fails when it was not.
    const bool whole = binary ? DisplayPostsBinary(*use.Store, options, tree, counts)
                              : DisplayPostsThreaded(*use.Store, options, tree, counts);
    PrintRows(ctx, tree, sort, formatName == "json" ? eRowFormat::Json : eRowFormat::Tsv, binary);
    return whole ? ceOK : ceFailed;
}

// The newest stored record of the article.
cMessageRef FindArticle(cMailbox& store, int64_t number)
{
    cMessageList records;
    store.GetArticlesList(records);
    // The search runs from the end of the list, so when several records carry the same number, the
    // last one stored is returned; no match gives an empty reference.
    const auto found = std::find_if(records.rbegin(), records.rend(),
                                    [&](const cMessageRef& m) { return m->ArticleNumber == number; });
    return found == records.rend() ? cMessageRef() : *found;
}

void PrintArticle(cCliContext& ctx, const cMessage& msg)
{
    std::string text;
    // Without lists, nothing goes to stdout and the attachment loop below is skipped as well.
    if (msg.HasLists()) {
        for (const auto& line : *msg.Headers) text += line + "\n";
        text += "\n";
        for (const auto& line : *msg.Body) text += line + "\n";
    }
    std::fwrite(text.data(), 1, text.size(), ctx.Out);
    // Attachment paths go to stderr, so stdout carries the article text alone.
    if (msg.HasLists())
        for (int i = 0; i < static_cast<int>(msg.Attachments->size()); ++i)
            std::fprintf(ctx.Err, "tidora-cli: attachment saved: %s\n", GetAttachmentPath(&msg, i).c_str());
}

int RunBodyFetch(cCliContext& ctx)
{
    std::vector<std::string> words;
    int64_t number = 0;
    int code = ceFailed;
    if (!TakeArticleAddress(ctx, "body fetch ACCOUNT GROUP NUMBER", words, number, code)) return code;
    cMessageRef msg;
    {
        // The inner block ends the store use before the task is queued; msg is declared outside it
        // and still holds the record that was found.
        cStoreUse use;
        if (!OpenGroupStore(ctx, words[0], words[1], use)) return ceFailed;
        msg = FindArticle(*use.Store, number);
    }
    // A number that is absent from the store fails here, before any task is queued.
    if (!msg) return CliFail(ctx, "no article " + words[2] + " in the store of '" + words[1] + "'");
    auto task = std::make_shared<cTask_FetchBody>();
    task->SetTaskInfo(words[0], words[1], true);
    task->SetMessage(msg.get());
    code = RunTasks(ctx, {task});
    // The article is printed only after a successful fetch; on failure RunTasks has already
    // written the errors log.
    if (code == ceOK) PrintArticle(ctx, *msg);
    return code;
}

// The series headed by the article, else the one that holds it as a part.
cMessageRef FindSeries(cMailbox& store, int64_t number)
{
    cViewOptions options;
    options.ShowIncomplete = true;  // a series with a part missing still gives its file
    cMessageTree tree;
    cViewCounts counts;
    // The top-level rows of the binary view are the series; its result is ignored, and whatever
    // rows were built are searched.
    DisplayPostsBinary(store, options, tree, counts);
    int32_t holding = -1;
    // Example: for number 101 with heads 100 (parts 100, 101, 102) and 200, no head is 101, so row
    // 0 is kept as holding and its series is returned. A head equal to the number returns at once,
    // even when an earlier series listed that number as a part.
    for (int32_t row = 0; row < tree.TopLevelCount(); ++row) {
        const int32_t head = tree.Child(-1, row);
        if (tree.ArticleNumber(head) == number) return tree.MakeMessage(head);
        const cSeriesParts* parts = tree.Headers().SeriesParts(tree.Node(head).Record);
        if (holding < 0 && parts && std::find(parts->begin(), parts->end(), number) != parts->end())
            holding = head;
    }
    return holding < 0 ? cMessageRef() : tree.MakeMessage(holding);
}

int RunSeriesFetch(cCliContext& ctx)
{
    std::vector<std::string> words;
    int64_t number = 0;
    int code = ceFailed;
    if (!TakeArticleAddress(ctx, "series fetch ACCOUNT GROUP NUMBER", words, number, code)) return code;
    cMessageRef series;
    {
        cStoreUse use;
        if (!OpenGroupStore(ctx, words[0], words[1], use)) return ceFailed;
        series = FindSeries(*use.Store, number);
    }
    if (!series) return CliFail(ctx, "no binary series with article " + words[2] + " in '" + words[1] + "'");
    auto task = std::make_shared<cTask_FetchBody>();
    task->SetTaskInfo(words[0], words[1], true);
    task->SetMessage(series.get());
    code = RunTasks(ctx, {task});
    // A series with parts missing still leaves its file.
    for (const auto& path : task->DecodedFiles()) std::fprintf(ctx.Out, "%s\n", path.c_str());
    // ReportDamagedFiles gets the same file list and the task's result, and gives the command's
    // final code.
    return ReportDamagedFiles(ctx, task->DecodedFiles(), code);
}

// The registration runs when this namespace-level object is constructed, during static
// initialisation.
const cCliRegistration Registered({
    {"list", ListSynopsis,
     "the group's message list, as the newsreader builds it: threaded (a reply under the "
     "article it answers), or with --binary one row per binary series (complete ones; "
     "--incomplete adds the others). --sort orders each block of sibling rows as the "
     "newsreader's list does by a column (subject, author, datetime, size), ascending or with "
     ":down descending. One row per line in tree order: TSV with the columns "
     "number, depth, subject, author, date, size, read (and for series: parts, incomplete), or "
     "one JSON object per line with the same names (texts in UTF-8; a text that is not valid "
     "UTF-8 is read as Windows-1252)",
     40, RunList},
    {"body fetch", "ACCOUNT GROUP NUMBER",
     "fetch, parse and store the article; prints its header lines, an empty line and its body; "
     "attachments go to the downloads folder",
     50, RunBodyFetch},
    {"series fetch", "ACCOUNT GROUP NUMBER",
     "fetch the binary series headed by (or holding) the article and decode it (yEnc or "
     "uuencoded) into the downloads folder; prints the new file's path. Missing parts leave "
     "holes in a yEnc file, and the file is still saved; a file saved with faults is named "
     "with them on stderr and the command fails",
     51, RunSeriesFetch},
});

}  // namespace
