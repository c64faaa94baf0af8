// The main window as the user meets it: start on an empty data directory,
// moving between folders (title, binary view button, counts), entering a
// group with and without the automatic header fetch, the binary view, the
// unread filter, the server commands, compaction and the state kept in
// "Options.ini" from one start to the next.

#include "MainWindowTestEnv.h"
#include "StoreWriter.h"

#include "model/unitUtils.h"
#include "store/unitMailbox.h"
#include "store/unitMailboxFactory.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "support/ModalAnswer.h"
#include "support/StoredRecords.h"
#include "tasks/unitConnections.h"
#include "tasks/unitTaskThreads.h"
#include "uikit/unitUiState.h"
#include "windows/unitServerProperties.h"
#include "windows/unitSubscribedGroups.h"
#include "windows/unitTasksProgress.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include <filesystem>
#include <fstream>

using namespace mainwindowtest;

namespace {

// Describes one stored article for the tests below; brace lists fill the fields in order (Number,
// Id, References, Subject, Read, Size), so a list that stops after Subject gets a read article of
// size 100.
struct cArticle {
    int32_t Number;
    std::string Id;
    std::string References;  // blank-separated, oldest first
    std::string Subject;
    bool Read = true;
    int32_t Size = 100;
};

// Builds one store record from a cArticle. The thread path is the references followed by the
// article's own id, e.g. References "<a>" and Id "<b>" give "<a> <b>", while an article without
// references has just its id.
cMessageRef RecordOf(const cArticle& a)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = a.Number;
    msg->MessageID = a.Id;
    msg->References = a.References;
    msg->ThreadDepth = ThreadDepthOf(a.References);
    msg->ThreadPath = a.References.empty() ? a.Id : a.References + " " + a.Id;
    msg->Subject = a.Subject;
    static const char* const Names[] = {"Ann Archer", "Bob Baker", "Cleo Cole", "Dan Dunn"};
    // The author cycles with the article number: 1 gives "Bob Baker", 2 "Cleo Cole", 3 "Dan Dunn",
    // 4 and 0 "Ann Archer". The join test checks that article 2 shows "Cleo Cole".
    msg->FromName = Names[a.Number % 4];
    // Later numbers get later dates, e.g. article 10 gets 46000.13. This lets the newest-first
    // sort put the highest stored number at the top.
    msg->Date = 46000 + a.Number * 0.013;  // some days of 2025, in article order
    msg->Read = a.Read ? 1 : 0;
    msg->Size = a.Size;
    return msg;
}

// Writes the articles to the store at path, turning each one into a record with RecordOf.
void Store(const std::string& path, const std::vector<cArticle>& articles) { WriteStore(path, articles, RecordOf); }

}

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test slot and cleanup after it, so every test starts from a
    // fresh Env and can't see files or settings left by another test.
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void emptyDataDirectoryShowsTheRootWithCommandsOff()
    {
        Env.Open();
        QCOMPARE(Env.Main->windowTitle(), Text("Halbrek Tidora"));
        // Row 0 is the root of the folder tree. With no accounts it has exactly three children,
        // all local folders.
        QCOMPARE(Env.Folders()->model()->rowCount(Env.Folders()->model()->index(0, 0)), 3);
        // With no account selected, none of the server commands is available and the counts panel
        // is blank.
        QVERIFY(!Env.Action("actFetchHeaders")->isEnabled());
        QVERIFY(!Env.Action("tbBinaryView")->isEnabled());
        QVERIFY(!Env.Action("actUnsubscribe")->isEnabled());
        QVERIFY(!Env.Action("actDownloadGroupsList")->isEnabled());
        QCOMPARE(Env.Counts(), QString());
        QCOMPARE(Env.Messages()->model()->rowCount(), 0);
    }

    void localFolderShowsItsMessagesThreadedAtOnce()
    {
        // <b> replies to <a>, so there are two conversations, (<a>, <b>) and <c>. Only <b> is
        // unread.
        Store(AppPaths().NewsDir + "Draft.mdx",
              {{0, "<a>", "", "first"}, {0, "<b>", "<a>", "Re: first", false}, {0, "<c>", "", "other"}});
        Env.Open();
        Env.SelectFolder(AppPaths().NewsDir + "Draft.mdx");
        QCOMPARE(Env.Main->windowTitle(), Text("Tidora - [Draft]"));
        QVERIFY(!Env.Action("tbBinaryView")->isEnabled());
        QVERIFY(!Env.Action("tbBinaryView")->isChecked());
        QCOMPARE(Env.Counts(), Text(" 3 messages, 1 unread (2 conversations)"));
        // The tree node's own unread count matches the status text, so both are worked out from
        // the same load.
        QCOMPARE(Env.Node(AppPaths().NewsDir + "Draft.mdx")->Info.UnreadCount, 1);
        // The filter hides nothing in a local folder.
        Env.Action("actOnlyUnread")->trigger();
        // The unread filter is on here, yet both top rows stay.
        QCOMPARE(Env.Messages()->model()->rowCount(), 2);
    }

    void emptyFolderCountsZeroEverywhere()
    {
        Env.Open();
        Env.SelectFolder(AppPaths().NewsDir + "Sent.mdx");
        QCOMPARE(Env.Counts(), Text(" 0 messages, 0 unread (0 conversations)"));
    }

    void groupWithoutFetchOnEnterShowsStoredMessagesAndFiltersUnread()
    {
        // Port 0 is enough because these tests never fetch from the server.
        Env.AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.test"),
              {{1, "<a>", "", "read thread"}, {2, "<b>", "<a>", "Re: read thread"},
               {3, "<c>", "", "new thread"}, {4, "<d>", "<c>", "Re: new thread", false}});
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        QCOMPARE(Env.Main->windowTitle(), Text("Tidora - [alt.test]"));
        QVERIFY(Env.Action("tbBinaryView")->isEnabled());
        QVERIFY(Env.Action("actFetchHeaders")->isEnabled());
        // Articles 1–2 and 3–4 make two conversations. Article 4 is the only unread one.
        QCOMPARE(Env.Counts(), Text(" 4 messages, 1 unread (2 conversations)"));
        Env.Action("actOnlyUnread")->trigger();
        // With the filter on, the message and unread totals stay the same. Only the conversation
        // count drops to the one that holds article 4, and it is the first row.
        QCOMPARE(Env.Counts(), Text(" 4 messages, 1 unread (1 conversations)"));
        QCOMPARE(Env.Messages()->model()->index(0, 0).data().toString(), Text("new thread"));
    }

    void binaryViewJoinsPartsAndShowsIncompleteOnRequest()
    {
        Env.AddAccount("srv", 0);
        // pic.jpg has parts 1, 2, 2 and 3 of 3, so it is complete. song.mp3 has only part 1 of 2.
        // "plain talk" carries no part mark.
        Store(GroupStorePath("srv", "alt.bin"),
              {{10, "<1>", "", "pic.jpg (1/3)", true, 100}, {11, "<2>", "", "pic.jpg (2/3)", true, 200},
               {12, "<3>", "", "pic.jpg (2/3)", true, 200}, {13, "<4>", "", "pic.jpg (3/3)", true, 300},
               {14, "<5>", "", "song.mp3 (1/2)", true, 50}, {15, "<6>", "", "plain talk"}});
        // Written to the account's settings before Open, so the window picks up binary view for
        // this group as it enters it.
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.bin"));
        QVERIFY(Env.Action("tbBinaryView")->isChecked());
        QCOMPARE(Env.Counts(), Text(" 1 binary serieses displayed"));
        const QModelIndex series = Env.Messages()->model()->index(0, 0);
        QCOMPARE(series.data().toString(), Text("pic.jpg (1/3)"));
        // The repeated second part is counted once.
        QCOMPARE(Env.Messages()->model()->index(0, 3).data().toString(), QString::fromStdString(FormatSize(600)));
        // All parts are read, so the series row isn't bold.
        QVERIFY(!series.data(Qt::FontRole).value<QFont>().bold());

        Env.Action("actShowIncomplete")->trigger();
        // Showing incomplete series adds song.mp3, so the count goes from 1 to 2.
        QCOMPARE(Env.Counts(), Text(" 2 binary serieses displayed"));

        // Back to threads: the choice is kept per group.
        Env.Action("tbBinaryView")->trigger();
        // Turning the view off is written back to the account settings at once, without waiting
        // for a restart.
        QVERIFY(!OpenServerSettings("srv")->BinaryView("alt.bin"));
        // Out of binary view, the six articles have no references, so each one is its own
        // conversation, and all are read.
        QCOMPARE(Env.Counts(), Text(" 6 messages, 0 unread (6 conversations)"));
    }

    // One fake server takes one connection: the second group's fetch can
    // only succeed on the connection the first fetch left open.
    void enteringGroupsWithFetchOnEnterFillsTheListWhenTheFetchEnds()
    {
        // Written before Open so the window starts with fetch on enter turned on.
        OptionKeys::FetchHeadersOnEnter.Write(true);
        // "211 2 1 2" reports the first article as 1 and the last as 2, so the client must ask for
        // XOVER 1-2. "211 1 5 5" leads to XOVER 5-5. The script fails if the order of commands
        // differs.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 2 1 2 alt.test\r\n")
                                   .expectClient("XOVER 1-2\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(1, "hello", "") +
                                                Overview(2, "Re: hello", "<1@example.org>") + ".\r\n")
                                   .expectClient("GROUP alt.other\r\n")
                                   .serverSends("211 1 5 5 alt.other\r\n")
                                   .expectClient("XOVER 5-5\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(5, "news", "") +
                                                ".\r\n"));
        Env.AddAccount("srv", server.Port());
        Store(GroupStorePath("srv", "alt.test"), {});
        Store(GroupStorePath("srv", "alt.other"), {});
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        // The fetch runs in the background, so right after entering, the empty store shows an
        // empty list.
        QCOMPARE(Env.Messages()->model()->rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Env.Counts(), Text(" 2 messages, 2 unread (1 conversations)"), 10000);
        FINISH_TASK_THREADS();
        // Once the task threads finish, one connection stays registered for reuse by the next
        // group's fetch.
        QCOMPARE(ConnectionRegistry().Count(), 1);

        Env.SelectFolder(GroupStorePath("srv", "alt.other"));
        QTRY_COMPARE_WITH_TIMEOUT(Env.Counts(), Text(" 1 messages, 1 unread (1 conversations)"), 10000);
        FINISH_TASK_THREADS();
        QCOMPARE(ConnectionRegistry().Count(), 1);
        // Leaving the server lets the idle connection go.
        Env.SelectFolder(AppPaths().NewsDir + "Draft.mdx");
        QCOMPARE(ConnectionRegistry().Count(), 0);
        // An empty problems string means the client sent exactly the scripted commands in order.
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    void expandingAConversationOpensAllOfIt()
    {
        Env.AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.talk"), Conversations(60));
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.talk"));
        // 60 conversations of five articles make 300 messages. Two unread each make 120.
        QCOMPARE(Env.Counts(), Text(" 300 messages, 120 unread (60 conversations)"));
        QTreeView* list = Env.Messages();
        const QModelIndex top = list->model()->index(0, 0);
        list->expand(top);
        // Every row below it that has replies is open: three levels of them.
        int openRows = 0;
        // Walks the subtree. Leaf rows return at once, so only rows with replies are checked for
        // being expanded and counted.
        std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& i) {
            if (list->model()->rowCount(i) == 0) return;
            QVERIFY(list->isExpanded(i));
            ++openRows;
            for (int r = 0; r < list->model()->rowCount(i); ++r) visit(list->model()->index(r, 0, i));
        };
        visit(top);
        // In each conversation the question, the first answer and the first answer's first reply
        // have children, which makes three. The second answer and the last reply are leaves.
        QCOMPARE(openRows, 3);
        // Only the conversation that was expanded opens; the next top row stays closed.
        QVERIFY(!list->isExpanded(list->model()->index(1, 0)));
    }

    void unsubscribeMovesTheStoreToTheTrashAndForgetsTheGroup()
    {
        Env.AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.test"), {{1, "<a>", "", "x"}});
        OpenServerSettings("srv")->SetBinaryView("alt.test", true);
        Env.Open();
        cFolderNode* server = Env.Node(ServerDir("srv"));
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        Env.Action("actUnsubscribe")->trigger();
        // After unsubscribing, the account node becomes current and has no groups left.
        QCOMPARE(Env.FoldersModel()->NodeOf(Env.Folders()->currentIndex()), server);
        QVERIFY(server->Children.empty());
        // The store goes to the trash first, then its body file, and both are checked in that
        // order.
        QCOMPARE(Env.Platform->Trashed, std::vector<std::string>({GroupStorePath("srv", "alt.test"),
                                                             BodyFileName(GroupStorePath("srv", "alt.test"))}));
        QVERIFY(!OpenServerSettings("srv")->Ini().SectionExists("alt.test"));
    }

    void deleteServerAsksFirst()
    {
        Env.AddAccount("srv", 0);
        Env.Open();
        Env.SelectFolder(ServerDir("srv"));
        // The next confirmation gets "No": the account node and its files must stay.
        Env.Platform->QueueAnswer(MsgAnswer::No);
        Env.Action("actDeleteServer")->trigger();
        QVERIFY(Env.Node(ServerDir("srv")));
        QVERIFY(Env.Platform->Trashed.empty());
        QCOMPARE(Env.Platform->Messages().back().Text, std::string("Are you certain you wish to remove this server?"));
        QCOMPARE(Env.Platform->Messages().back().Caption, std::string("srv"));

        Env.Platform->QueueAnswer(MsgAnswer::Yes);
        Env.Action("actDeleteServer")->trigger();
        QVERIFY(!Env.Node(ServerDir("srv")));
        // Once the account is removed, the root row becomes current.
        QCOMPARE(Env.Folders()->currentIndex(), Env.Folders()->model()->index(0, 0));
        // The whole account directory goes to the trash, not each group's files one by one.
        QCOMPARE(Env.Platform->Trashed, std::vector<std::string>({AppPaths().NewsDir + "srv"}));
    }

    void compactAllWalksEveryStoreAndEndsOnTheRoot()
    {
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{1, "<a>", "", "x"}, {2, "<b>", "", "y"}});
        {
            // An erased record is what compaction gives back.
            cMailbox store;
            cMessageList records;
            QVERIFY(store.LoadFile(path) && store.GetArticlesList(records));
            QVERIFY(store.EraseMessage(records.front().get()));
        }
        const auto sizeBefore = std::filesystem::file_size(path);
        Env.Open();
        Env.SelectFolder(path);
        Env.Action("actCompactAll")->trigger();
        // Compaction leaves the root current, even though a group was selected before.
        QCOMPARE(Env.Folders()->currentIndex(), Env.Folders()->model()->index(0, 0));
        QCOMPARE(Env.Main->findChild<QLabel*>(Text("StatusTextPanel"))->text(), Text(" Compaction done!"));
        // No message box appears, so compaction reports through the status panel only.
        QVERIFY(Env.Platform->Messages().empty());
        QVERIFY(std::filesystem::file_size(path) < sizeBefore);
        // The file shrinks and only the record that wasn't erased, <b>, is left.
        const cMessageList left = StoredRecords(path);
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left.front()->MessageID, std::string("<b>"));
    }

    void subscribedNewsgroupsAddsAndRemovesNodesInPlace()
    {
        Env.AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.old"), {{1, "<a>", "", "x"}});
        // Writes the server's groups list with two names, one on each CRLF line. The dialog offers
        // both.
        std::ofstream(GroupsListFile("srv"), std::ios::binary) << "alt.new\r\nalt.old\r\n";
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.old"));
        QAction* newsgroups = Env.Action("actNewsgroups");
        QVERIFY(newsgroups->isEnabled());
        // alt.old out of "Selected" by a double click, alt.new in.
        const cModalAnswer<TfrmSubscribedGroups> answer([](TfrmSubscribedGroups* dialog) {
            auto* selected = dialog->findChild<QListWidget*>(QStringLiteral("lstSubscribedGroups"));
            QCOMPARE(selected->count(), 1);
            const QPoint at = selected->visualItemRect(selected->item(0)).center();
            QTest::mouseClick(selected->viewport(), Qt::LeftButton, {}, at);
            // The first click selects the one row in the subscribed list; the double click then
            // takes alt.old out of it.
            QTest::mouseDClick(selected->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(selected->count(), 0);
            // Chooses alt.new as the group to add, then accepts the dialog.
            dialog->SetChosen({"alt.new"});
            dialog->accept();
        });
        newsgroups->trigger();
        QVERIFY(answer.Answered());
        // The account became current before the shown group's store went to the trash.
        QCOMPARE(Env.FoldersModel()->NodeOf(Env.Folders()->currentIndex()), Env.Node(ServerDir("srv")));
        // The removed group's node is gone and the new group sits directly under the account.
        QVERIFY(!Env.Node(GroupStorePath("srv", "alt.old")));
        const cFolderNode* added = Env.Node(GroupStorePath("srv", "alt.new"));
        QVERIFY(added && added->Parent == Env.Node(ServerDir("srv")));
        // Only the front of the trash list is checked, and it is the old group's store.
        QCOMPARE(Env.Platform->Trashed.front(), GroupStorePath("srv", "alt.old"));
        QVERIFY(Env.Platform->Messages().empty());

        Env.SelectFolderRow(Env.Folders()->model()->index(0, 0));
        // The command depends on the current node: on the root it is off.
        QVERIFY(!newsgroups->isEnabled());
    }

    // "&Add new..." puts the new account at the end of the tree, current;
    // "&Properties" opens the same dialog on it.
    void addNewServerAddsItsNodeInPlace()
    {
        Env.Open();
        // With no account there is nothing to show properties for, so the command starts disabled.
        QVERIFY(!Env.Action("actServerProperties")->isEnabled());
        // Queued for the one question asked once the new account is saved; "No" keeps the groups
        // list from being fetched.
        Env.Platform->QueueAnswer(MsgAnswer::No);  // no groups list now
        // Fills in only a dialog whose server name is blank. A dialog opened with a name already
        // in it is left alone.
        const cModalAnswer<TfrmServerProperties> fill([](TfrmServerProperties* open) {
            auto* name = open->findChild<QLineEdit*>(QStringLiteral("edtServerName"));
            if (!name->text().isEmpty()) return;
            name->setText(QStringLiteral("home"));
            open->findChild<QLineEdit*>(QStringLiteral("edtAddress"))->setText(QStringLiteral("news.example.org"));
            open->findChild<QLineEdit*>(QStringLiteral("edtEmail"))->setText(QStringLiteral("me@example.org"));
            QTest::mouseClick(open->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        Env.Action("actAddServer")->trigger();
        QVERIFY(fill.Answered());
        const cFolderNode* node = Env.Node(ServerDir("home"));
        // The new account is a direct child of the tree root and becomes current.
        QVERIFY(node && node->Parent == Env.FoldersModel()->Tree().Root());
        QCOMPARE(Env.FoldersModel()->NodeOf(Env.Folders()->currentIndex()), node);
        QVERIFY(Env.Action("actServerProperties")->isEnabled());

        // Opening the properties on the current node shows the name just saved. Rejecting the
        // dialog changes nothing.
        const cModalAnswer<TfrmServerProperties> look([](TfrmServerProperties* open) {
            QCOMPARE(open->findChild<QLineEdit*>(QStringLiteral("edtServerName"))->text(), QStringLiteral("home"));
            open->reject();
        });
        Env.Action("actServerProperties")->trigger();
        QVERIFY(look.Answered());
    }

    void compactAllIsRefusedWhileTasksRun()
    {
        InstallTasksProgressWindow();
        // The server waits 1500 ms before it answers LIST, so the download is still running when
        // compaction is asked for.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("LIST\r\n")
                                   .stall(1500)
                                   .serverSends("215 list follows\r\nalt.test 2 1 y\r\n.\r\n"));
        Env.AddAccount("srv", server.Port());
        Env.Open();
        Env.SelectFolder(ServerDir("srv"));
        Env.Action("actDownloadGroupsList")->trigger();
        QVERIFY(Env.Main->TasksRunning());
        Env.Action("actCompactAll")->trigger();
        // Exactly one message box shows the refusal, and the selection stays on the account
        // instead of moving to the root as compaction would.
        QCOMPARE(Env.Platform->Messages().size(), size_t(1));
        QCOMPARE(Env.Platform->Messages().back().Text, std::string("Please wait for all tasks to finish"));
        QCOMPARE(Env.Platform->Messages().back().Caption, std::string("Tasks running"));
        QCOMPARE(Env.FoldersModel()->NodeOf(Env.Folders()->currentIndex()), Env.Node(ServerDir("srv")));
        QTRY_VERIFY_WITH_TIMEOUT(!Env.Main->TasksRunning(), 10000);
        // Of the line "alt.test 2 1 y" only the group name is kept, ending in CRLF.
        QCOMPARE(QString::fromStdString(ReadGroupsList("srv")), Text("alt.test\r\n"));
        Env.SelectFolderRow(Env.Folders()->model()->index(0, 0));
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    void stateSurvivesARestart()
    {
        Env.Open();
        // Each change here must be written when the window closes and read back at the next Open.
        Env.Main->resize(700, 640);
        Env.Action("actOnlyUnread")->trigger();
        Env.Action("actStatusBar")->trigger();
        // Moves logical column 3 (size) to the first visual place.
        Env.Messages()->header()->moveSection(3, 0);
        Env.Messages()->sortByColumn(0, Qt::AscendingOrder);
        Env.CloseMain();

        Env.Open();
        QCOMPARE(Env.Main->size(), QSize(700, 640));
        QVERIFY(Env.Action("actOnlyUnread")->isChecked());
        QVERIFY(!Env.Action("actStatusBar")->isChecked());
        QCOMPARE(Env.Messages()->header()->logicalIndex(0), 3);
        QCOMPARE(Env.Messages()->header()->sortIndicatorSection(), 0);
        QCOMPARE(Env.Messages()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        const auto ini = OptionsFile();
        // Columns are saved in visual order, so the first saved name is the size column that was
        // moved to the front.
        QCOMPARE(QString::fromStdString(ini->ReadString("MessageListColumns", "Column0_Name", "")),
                 Text("clnSize"));
    }

    void savedColumnsSkipUnknownNamesAndOddSortMarks()
    {
        // Seeds the column section before Open. Column0 names a column that doesn't exist, and
        // Column1's sort mark "3" is not a usable value.
        OptionsFile()->ReplaceSection("MessageListColumns", {{"Column0_Name", "clnGone"},
                                                             {"Column1_Name", "clnAuthor"},
                                                             {"Column1_Width", "150"},
                                                             {"Column1_Sort", "3"},
                                                             {"Column2_Name", "clnSize"},
                                                             {"Column2_Visible", "0"}});
        Env.Open();
        QHeaderView* header = Env.Messages()->header();
        // The unknown name is skipped; the author column (logical 1) takes visual place 1 at width
        // 150.
        QCOMPARE(header->visualIndex(1), 1);
        QCOMPARE(header->sectionSize(1), 150);
        // The size column (logical 3) goes to visual place 2 and stays hidden.
        QCOMPARE(header->visualIndex(3), 2);
        QVERIFY(header->isSectionHidden(3));
        // The odd sort mark leaves the design sort: newest first.
        QCOMPARE(header->sortIndicatorSection(), 2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // The server no longer holds articles 1 and 2: the rebuild after the
    // fetch erases them with the new ones shown.
    void fetchedHeadersRebuildTheListWithAPurge()
    {
        // "211 3 3 5" gives 3 as the first article and 5 as the last. With 3 fetched last time,
        // the client asks for XOVER 4-5 only.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 3 3 5 alt.test\r\n")
                                   .expectClient("XOVER 4-5\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(4, "four", "") +
                                                Overview(5, "five", "") + ".\r\n"));
        Env.AddAccount("srv", server.Port());
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{1, "<a>", "", "one"}, {2, "<b>", "", "two"}, {3, "<c>", "", "three"}});
        // Marks article 3 as the last one fetched, so the fetch starts at 4.
        OpenServerSettings("srv")->SetLastFetchedHeader("alt.test", 3);
        Env.Open();
        Env.SelectFolder(path);
        QCOMPARE(Env.Counts(), Text(" 3 messages, 0 unread (3 conversations)"));
        Env.Action("actFetchHeaders")->trigger();
        // Articles 1 and 2 are below the server's first article and are purged. Four and five
        // arrive unread, which leaves three messages and two unread.
        QTRY_COMPARE_WITH_TIMEOUT(Env.Counts(), Text(" 3 messages, 2 unread (3 conversations)"), 10000);
        FINISH_TASK_THREADS();
        QStringList subjects;
        for (int r = 0; r < Env.Messages()->model()->rowCount(); ++r)
            subjects << Env.Messages()->model()->index(r, 0).data().toString();
        // The rows are sorted so the check doesn't depend on the list's order.
        subjects.sort();
        QCOMPARE(subjects, QStringList({Text("five"), Text("four"), Text("three")}));
        cMailboxHandle store;
        // Opens the store through the shared mailbox registry and releases it with
        // DereferenceMailbox once the records are read. Three records prove the purge reached the
        // file, not only the list.
        QVERIFY(GetMailboxForFile(path, store));
        cMessageList records;
        QVERIFY(store->GetArticlesList(records));
        DereferenceMailbox(store);
        QCOMPARE(records.size(), size_t(3));
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    // Articles numbered above every shown one join the list in place: the
    // current row, the selection and the open conversation stay; a reply
    // lands under its parent, a new conversation at its sorted place.
    void fetchedHeadersJoinTheShownListInPlace()
    {
        // Turned off before Open; the script below expects only GROUP and XOVER.
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        // "211 5 1 5" with 3 fetched last time leads to XOVER 4-5. Article 4 refers to <a>, so it
        // replies to "one"; article 5 starts a conversation.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 5 1 5 alt.test\r\n")
                                   .expectClient("XOVER 4-5\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(4, "Re: one", "<a>") +
                                                Overview(5, "five", "") + ".\r\n"));
        Env.AddAccount("srv", server.Port());
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{1, "<a>", "", "one"}, {2, "<b>", "<a>", "Re: one"}, {3, "<c>", "", "three"}});
        OpenServerSettings("srv")->SetLastFetchedHeader("alt.test", 3);
        Env.Open();
        Env.SelectFolder(path);
        QTreeView* list = Env.Messages();
        QAbstractItemModel* model = list->model();
        // Newest first: three, then the conversation of one.
        const QModelIndex three = model->index(0, 0);
        const QModelIndex one = model->index(1, 0);
        QCOMPARE(three.data().toString(), Text("three"));
        list->expand(one);
        list->setCurrentIndex(three);
        const QPersistentModelIndex current = list->currentIndex();

        Env.Action("actFetchHeaders")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(Env.Counts(), Text(" 5 messages, 2 unread (3 conversations)"), 10000);
        FINISH_TASK_THREADS();
        QCOMPARE(list->currentIndex(), QModelIndex(current));
        QCOMPARE(list->currentIndex().data().toString(), Text("three"));
        QCOMPARE(list->selectionModel()->selectedRows(), QModelIndexList({list->currentIndex()}));
        QVERIFY(list->isExpanded(one));
        // "one" now has two replies: article 2 from the store and the fetched article 4.
        QCOMPARE(model->rowCount(one), 2);
        // The fetched articles are dated 2004, older than the stored ones.
        QCOMPARE(model->index(2, 0).data().toString(), Text("five"));
        // Article 2 is first under "one" with author "Cleo Cole" (2 % 4), and the fetched reply
        // after it shows the name part of its From header, "Ann".
        QCOMPARE(model->index(0, 1, one).data().toString(), Text("Cleo Cole"));
        QCOMPARE(model->index(1, 1, one).data().toString(), Text("Ann"));
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    // The restore comes as a plain normal state, as the desktop sends it.
    void minimisingTakesEveryWindowAndRestoringGivesBackTheStateBefore()
    {
        Env.Open();
        // A second top-level window, to show that minimising the main window takes the other one
        // along.
        QWidget other;
        other.show();
        // Runs once from maximised and once from normal. Restoring to a plain normal state must
        // give back whichever state came before the minimise.
        for (const bool maximised : {true, false}) {
            Env.Main->setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
            Env.Main->repaint();
            Env.Main->setWindowState(Env.Main->windowState() | Qt::WindowMinimized);
            QVERIFY(other.isMinimized());
            Env.Main->setWindowState(Qt::WindowNoState);
            QCOMPARE(Env.Main->isMaximized(), maximised);
            QVERIFY(!other.isMinimized());
        }
    }

    // A store another holder keeps locked, and one whose index is garbage:
    // each says what is wrong, the list stays empty and the files keep
    // every byte.
    void storesThatCannotBeReadLeaveTheListEmptyAndLoseNothing()
    {
        Env.AddAccount("srv", 0);
        const std::string locked = GroupStorePath("srv", "alt.locked");
        const std::string damaged = GroupStorePath("srv", "alt.damaged");
        Store(locked, {{1, "<a>", "", "kept"}});
        // Creates the damaged store as a valid empty store, then overwrites the file with 70 bytes
        // of 0xff.
        Store(damaged, {});
        {
            std::ofstream out(damaged, std::ios::binary);
            out << std::string(70, '\xff');
        }
        // Both files' bytes are saved before anything opens them, so any write to either file
        // shows up at the end.
        const std::string lockedBytes = FileBytes(locked), damagedBytes = FileBytes(damaged);
        // This mailbox holds the locked store open for the whole test, so the window can't take
        // it.
        cMailbox holder;
        QVERIFY(holder.LoadFile(locked));
        Env.Open();
        for (const std::string& path : {locked, damaged}) {
            const size_t before = Env.Platform->Messages().size();
            Env.SelectFolder(path);
            // Each failing store adds at least one message to the user.
            QVERIFY(Env.Platform->Messages().size() > before);
            QCOMPARE(Env.Messages()->model()->rowCount(), 0);
            // Commands on the empty list find nothing to act on.
            QTest::keyClick(Env.Messages(), Qt::Key_Space);
            // Space on the list and "mark group read" must not start any task on an empty list.
            Env.Action("actMarkGroupRead")->trigger();
            QVERIFY(!Env.Main->TasksRunning());
        }
        // Leaves the group before the files are compared.
        Env.SelectFolderRow(Env.Folders()->model()->index(0, 0));
        QCOMPARE(FileBytes(locked), lockedBytes);
        QCOMPARE(FileBytes(damaged), damagedBytes);
    }

    void placementAndFontsKeepWhatTheOptionsFileLacks()
    {
        QWidget window;
        // The window starts at x 40, y 50, 300 wide and 200 high. The section gives only Top 500
        // and Width 320.
        window.setGeometry(40, 50, 300, 200);
        OptionsFile()->WriteInteger("SomeWnd", "Top", 500);
        OptionsFile()->WriteInteger("SomeWnd", "Width", 320);
        LoadWindowPlacement(&window, Text("SomeWnd"), true);
        // Only the width changes, to 320: y stays 50 even though the section has Top 500, and x
        // and height are not in the section.
        QCOMPARE(window.geometry(), QRect(40, 50, 320, 200));
        // A section that doesn't exist leaves the geometry as it was.
        LoadWindowPlacement(&window, Text("NoSuchWnd"), false);
        QCOMPARE(window.geometry(), QRect(40, 50, 320, 200));

        QFont font;
        font.setBold(true);
        // The section sets Bold to false, yet after LoadFont the font is still bold, and it takes
        // family "MS Sans Serif" at 8 points.
        OptionsFile()->WriteBool("SomeFont", "Bold", false);
        LoadFont(font, Text("SomeFont"));
        QVERIFY(font.bold());
        QCOMPARE(font.family(), Text("MS Sans Serif"));
        QCOMPARE(font.pointSize(), 8);
    }

private:
    static std::string Overview(int number, const std::string& subject, const std::string& refs)
    {
        return std::to_string(number) + "\t" + subject + "\tAnn <ann@example.org>\t" +
               "Fri, 2 Jan 2004 15:04:05 +0000\t<" + std::to_string(number) + "@example.org>\t" +
               refs + "\t1234\t20\r\n";
    }
    // Conversations of five: a question, two answers, and two replies to
    // the first answer, one of them answered again; the last two unread.
    static std::vector<cArticle> Conversations(int count)
    {
        // Conversation c uses numbers 5c+1 to 5c+5, e.g. c = 0 gives articles 1–5 and c = 59 gives
        // 296–300. The reference chains run from the question down, oldest first.
        std::vector<cArticle> articles;
        for (int c = 0; c < count; ++c) {
            const int n = c * 5 + 1;
            auto id = [](int k) { return "<" + std::to_string(k) + "@example.org>"; };
            const std::string subject = "Question number " + std::to_string(c + 1) + " about the weather";
            articles.push_back({n, id(n), "", subject, true, 1200});
            articles.push_back({n + 1, id(n + 1), id(n), "Re: " + subject, true, 2400});
            articles.push_back({n + 2, id(n + 2), id(n), "Re: " + subject, true, 900});
            // The reply to the first answer lists the question and that answer, and is unread.
            articles.push_back({n + 3, id(n + 3), id(n) + " " + id(n + 1), "Re: " + subject, false, 3100});
            // The reply to that reply carries all three earlier ids, so it sits one level deeper.
            // It is also unread.
            articles.push_back({n + 4, id(n + 4), id(n) + " " + id(n + 1) + " " + id(n + 3),
                                "Re: " + subject, false, 1700});
        }
        return articles;
    }
    // Returns the raw bytes of the account's groups list file, with line ends left as they are.
    static std::string ReadGroupsList(const std::string& account) { return FileBytes(GroupsListFile(account)); }

    // Set up by init and torn down by cleanup around each slot.
    cMainWindowEnv Env;
};

// Builds the Qt application and runs every private slot as a test, with init and cleanup around
// each one.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
