// The main window's message list at a big group's size: stores of 200,000
// and 1,000,000 headers (conversations with one long flame war, and binary
// series of 40 parts), entered with the automatic header fetch off. For each
// size it prints how long it takes from choosing the group to the list being
// shown (threaded and binary), to sort by each column, to scroll to the end,
// to open the long conversation, "Next unread" from the first row when only
// the last row is unread, "Mark group read" and leaving the group; the
// rows of a fetch of 2,500 new headers joining the shown list in place; and
// the process's peak memory. TIDORA_BENCH_SIZES (e.g. "20000,200000") sets the sizes.

#include "config/unitAccountSettings.h"
#include "config/unitOptionKeys.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "platform/unitPlatformConsole.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "store/unitMailboxFactory.h"
#include "store/unitMessageViews.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMain.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitUiState.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int64_t> Sizes()
{
    const char* text = std::getenv("TIDORA_BENCH_SIZES");
    std::vector<int64_t> sizes;
    std::istringstream in(text ? text : "200000,1000000");
    for (std::string item; std::getline(in, item, ',');)
        if (std::atoll(item.c_str()) > 0) sizes.push_back(std::atoll(item.c_str()));
    return sizes;
}

double Milliseconds(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QCoreApplication::processEvents();  // layout and paint of what changed
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// 1000000 as "1,000,000".
std::string Grouped(int64_t n)
{
    std::string text = std::to_string(n);
    for (int at = int(text.size()) - 3; at > 0; at -= 3) text.insert(size_t(at), ",");
    return text;
}

std::string MsText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

// A row of the table that scripts/run-benchmarks.sh prints, when it asks
// for one (the tab-separated form of bench/lib/table.sh).
void TableRow(const std::string& figure, const std::string& value, const std::string& peer,
              const std::string& peerValue, const std::string& goal)
{
    const char* path = std::getenv("TIDORA_BENCH_TABLE");
    if (!path || !*path) return;
    double load = 0;
    if (getloadavg(&load, 1) != 1) load = -1;
    std::FILE* table = std::fopen(path, "a");
    if (!table) return;
    std::fprintf(table, "%s\t%s\t%s\t%s\t%s\t%.2f\n", figure.c_str(), value.c_str(), peer.c_str(),
                 peerValue.c_str(), goal.c_str(), load);
    std::fclose(table);
}

long PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

cMessageRef Header(int64_t number)
{
    static const char* const Names[] = {"Ann Archer", "Bob Baker", "Cleo Cole", "Dan Dunn", "Eve Ellis"};
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = int32_t(number);
    msg->MessageID = "<" + std::to_string(number) + ".bench@example.invalid>";
    msg->FromName = Names[number % 5];
    msg->From = msg->FromName + " <user" + std::to_string(number % 997) + "@example.invalid>";
    msg->FromEmail = "user" + std::to_string(number % 997) + "@example.invalid";
    msg->ServerName = "srv";
    msg->Date = 45000 + double(number) / 1440;  // a minute apart
    return msg;
}

// Writes the headers in batches as a header fetch does.
class cStoreWriter {
public:
    explicit cStoreWriter(const std::string& path)
    {
        cMailbox::CreateEmptyMailbox(path);
        Store.LoadFile(path);
    }
    ~cStoreWriter() { Flush(); }
    void Add(cMessageRef msg)
    {
        Batch.push_back(std::move(msg));
        if (Batch.size() == 20000) Flush();
    }

private:
    void Flush()
    {
        std::vector<cMessage*> records;
        for (const cMessageRef& m : Batch) records.push_back(m.get());
        if (!records.empty() && !Store.AddMessages(records)) std::fprintf(stderr, "store write failed\n");
        Batch.clear();
    }
    cMailbox Store;
    std::vector<cMessageRef> Batch;
};

// A quarter of the articles start a conversation, the others answer a
// recent article, one in ten with References cut to the parent's id; one
// article in fifty joins a long flame war under article 1. One in ten is read.
void WriteConversations(const std::string& path, int64_t count)
{
    std::mt19937 random(1);
    cStoreWriter writer(path);
    struct cRecent { std::string Id, Path, Subject; int32_t Depth; };
    std::deque<cRecent> recent, war;
    for (int64_t n = 1; n <= count; ++n) {
        cMessageRef msg = Header(n);
        msg->Read = random() % 10 == 0;
        msg->Size = int32_t(800 + random() % 6000);
        const bool joinsWar = n > 1 && n % 50 == 0;
        std::deque<cRecent>& pool = joinsWar ? war : recent;
        if (n > 1 && (joinsWar || random() % 4 != 0) && !pool.empty()) {
            const cRecent& parent = pool[random() % pool.size()];
            const bool cut = random() % 10 == 0 && parent.Depth > 0;
            msg->References = cut || parent.Depth >= 30 ? parent.Id : parent.Path;
            msg->ThreadDepth = cut || parent.Depth >= 30 ? 1 : parent.Depth + 1;
            msg->Subject = parent.Subject.rfind("Re: ", 0) == 0 ? parent.Subject : "Re: " + parent.Subject;
        } else {
            msg->Subject = "Question " + std::to_string(n) + " about the weather in town";
        }
        msg->ThreadPath = msg->References.empty() ? msg->MessageID : msg->References + " " + msg->MessageID;
        cRecent entry{msg->MessageID, msg->ThreadPath, msg->Subject, msg->ThreadDepth};
        if (n == 1 || joinsWar) {
            war.push_back(entry);
            if (war.size() > 200) war.pop_front();
        }
        if (n > 1 && !joinsWar) {
            recent.push_back(std::move(entry));
            if (recent.size() > 2000) recent.pop_front();
        }
        writer.Add(std::move(msg));
    }
}

// Series of 40 parts; one part in a hundred never arrived. All unread.
void WriteSeries(const std::string& path, int64_t count)
{
    std::mt19937 random(2);
    cStoreWriter writer(path);
    for (int64_t i = 0; i < count; ++i) {
        if (random() % 100 == 0) continue;
        cMessageRef msg = Header(i + 1);
        msg->Subject = "[" + std::to_string(i / 40) + "/25000] - \"holiday-pictures-" + std::to_string(i / 40) +
                       ".rar\" yEnc (" + std::to_string(i % 40 + 1) + "/40)";
        msg->Size = 400000;
        writer.Add(std::move(msg));
    }
}

class cBench {
public:
    explicit cBench(int64_t count) : Count(count) {}

    void Run()
    {
        const std::string threads = GroupStorePath("srv", "alt.talk");
        const std::string series = GroupStorePath("srv", "alt.binaries");
        WriteConversations(threads, Count);
        WriteSeries(series, Count);
        OpenServerSettings("srv")->SetBinaryView("alt.binaries", true);
        // On disk before anything is measured, as a group fetched earlier
        // would be: writes into pages still being written back wait.
        sync();

        auto* main = new TfrmMain(nullptr);
        main->resize(1200, 800);
        main->show();
        QCoreApplication::processEvents();
        Lst = main->findChild<QTreeView*>(QStringLiteral("lstMsgs"));
        Folders = main->findChild<QTreeView*>(QStringLiteral("lstFolders"));
        Model = static_cast<cMessageListModel*>(Lst->model());

        ShowThreadedMs = Milliseconds([&] { Enter(threads); });
        Print("show threaded", ShowThreadedMs);
        std::printf("  (%d conversations)\n", Model->rowCount());
        SortEachColumn();
        Print("scroll to the end", Milliseconds([&] { Lst->scrollToBottom(); }));
        ExpandLongConversation(*main);
        AppendFetchedHeaders(*main, threads);
        MarkGroupRead(*main);
        NextUnreadToTheLastRow(*main);
        Print("leave the group", Milliseconds([&] { Enter(""); }));  // the root: the list empties
        Print("show binary", Milliseconds([&] { Enter(series); }));
        std::printf("  (%d series)\n", Model->rowCount());
        Print("mark group read, binary", Milliseconds([&] { main->MarkAllRead(main->CurrentFolder()); }));
        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShowParts(threads);
    }

private:
    // Where showing the list goes: reading and threading the records, then
    // the model taking the rows (sorted by date, newest first). Measured
    // last, on a heap the steps before have grown already.
    void ShowParts(const std::string& path)
    {
        cMailbox store;
        store.LoadFile(path);
        cMessageTree tree;
        cViewCounts counts;
        Print("  part: read and thread the records", Milliseconds([&] {
            ::DisplayPostsThreaded(store, cViewOptions{}, tree, counts);
        }));
        cMessageListModel model;
        Print("  part: the model takes and sorts them", Milliseconds([&] { model.SetRows(std::move(tree), false); }));
        StoreFetched(store);
        Print("  part: the model appends 2,500 (no view)", Milliseconds([&] { model.AppendStored(store, 0, counts); }));
        Print("  part: releasing them", Milliseconds([&] { model.Clear(); }));
    }

    void Print(const char* what, double ms) { std::printf("%-9lld %-40s %10.1f ms\n", (long long)Count, what, ms); }

    void Enter(const std::string& path)
    {
        auto* folders = static_cast<cFolderTreeModel*>(Folders->model());
        cFolderNode* node = path.empty() ? nullptr : folders->Tree().FindFolderNode(path);
        Folders->setCurrentIndex(node ? folders->IndexOf(node) : Folders->model()->index(0, 0));
    }

    void SortEachColumn()
    {
        const char* names[] = {"subject", "author", "date", "size"};
        for (int column = 0; column < cMessageListModel::ColumnCount; ++column)
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                const std::string what = std::string("sort by ") + names[column] +
                                         (order == Qt::AscendingOrder ? " up" : " down");
                Print(what.c_str(), Milliseconds([&] { Lst->sortByColumn(column, order); }));
            }
    }

    // The conversation of article 1 holds one article in fifty.
    void ExpandLongConversation(TfrmMain& main)
    {
        QModelIndex root;
        for (int r = 0; r < Model->rowCount() && !root.isValid(); ++r)
            if (Model->Headers().ArticleNumber(Model->RecordOf(Model->index(r, 0))) == 1) root = Model->index(r, 0);
        FocusOnlyNode(Lst, root);
        Print("expand the long conversation", Milliseconds([&] { main.ExpandThread(); }));
        Print("collapse it again", Milliseconds([&] { main.CollapseThread(); }));
    }

    // What the fetch asks of the window when it ends, after it stored 2,500
    // headers into the store the window holds.
    void AppendFetchedHeaders(TfrmMain& main, const std::string& path)
    {
        cMailboxHandle store;
        if (!GetMailboxForFile(path, store) || !StoreFetched(*store)) std::printf("  (store write failed)\n");
        DereferenceMailbox(store);
        const int before = Model->rowCount();
        int resets = 0;
        const auto counting = QObject::connect(Model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        const double ms = Milliseconds([&] { main.RebuildMessageList(0); });
        Print("2,500 fetched headers join the list", ms);
        QObject::disconnect(counting);
        const char* how = resets ? "built again" : "appended in place";
        std::printf("  (%d new conversations, %s)\n", Model->rowCount() - before, how);
        TableRow("2,500 fetched headers join " + Grouped(Count) + " shown rows (window)",
                 MsText(ms) + ", " + how, "the list shown anew", MsText(ShowThreadedMs), "under 100 ms");
    }

    // 2,500 headers numbered after the stored ones, as a fetch stores them:
    // half answer old articles, half start conversations.
    bool StoreFetched(cMailbox& store)
    {
        std::mt19937 random(3);
        const int64_t first = NextNumber;
        std::vector<cMessageRef> made;
        for (int64_t n = first; n < first + 2500; ++n) {
            cMessageRef msg = Header(n);
            msg->Size = 1000;
            if (n % 2 == 0) {
                msg->References = "<" + std::to_string(1 + random() % Count) + ".bench@example.invalid>";
                msg->ThreadDepth = 1;
                msg->Subject = "Re: an old question";
            } else {
                msg->Subject = "Question " + std::to_string(n) + " about the weather in town";
            }
            msg->ThreadPath = msg->References.empty() ? msg->MessageID : msg->References + " " + msg->MessageID;
            made.push_back(std::move(msg));
        }
        NextNumber += 2500;
        std::vector<cMessage*> records;
        for (const cMessageRef& m : made) records.push_back(m.get());
        return store.AddMessages(records);
    }

    void MarkGroupRead(TfrmMain& main)
    {
        int64_t unread = 0;
        Model->ForEachRecord([&](int32_t, const cHeaderRecord& m) { unread += m.Read != 1; });
        const double ms = Milliseconds([&] { main.MarkAllRead(main.CurrentFolder()); });
        Print("mark group read", ms);
        std::printf("  (%lld rows were unread)\n", (long long)unread);
    }

    void NextUnreadToTheLastRow(TfrmMain& main)
    {
        QModelIndex last;
        for (QModelIndex row = Model->index(0, 0); row.isValid(); row = Model->NextInTreeOrder(row)) last = row;
        Model->RowMessage(last)->Read = 0;
        FocusOnlyNode(Lst, Model->index(0, 0));
        Print("next unread: first row to the last", Milliseconds([&] { main.NextUnread(); }));
        if (Lst->currentIndex() != last) std::printf("  (missed the last row!)\n");
    }

    int64_t Count;
    int64_t NextNumber = Count + 1;
    double ShowThreadedMs = 0;
    QTreeView* Lst = nullptr;
    QTreeView* Folders = nullptr;
    cMessageListModel* Model = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Reports go to stderr: no message box waits for an answer.
    cConsolePlatform platform;
    SetPlatform(&platform);
    std::printf("%-9s %-40s %13s\n", "headers", "step", "time");
    for (int64_t count : Sizes()) {
        QTemporaryDir dir;
        SetAppPaths(dir.path().toStdString());
        CreateDataDirectories(AppPaths());
        SetSecretKeyFile(AppPaths().DataDir + "secret.key");
        OpenOptionsFile(AppPaths().OptionsFile);
        OptionKeys::FetchHeadersOnEnter.Write(false);
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        std::filesystem::create_directories(ServerDir("srv"));
        cBench(count).Run();
        CloseOptionsFile();
        std::printf("%-9lld %-40s %10ld MB\n", (long long)count, "peak resident memory so far", PeakRssMb());
    }
    SetPlatform(nullptr);
    return 0;
}
