// news: and nntp: links opened in the main window: a subscribed group is
// selected, another is offered for subscription, an article is found by its
// message id in any subscribed group, a bad link is refused with a message
// naming it, and a link to a server no account uses offers the server
// properties and connects nowhere by itself. An article no store holds is
// fetched by its id and stored in its first subscribed group, or in one
// the user agrees to subscribe to.

#include "MainWindowTestEnv.h"
#include "ReadingArticles.h"

#include "support/FakeNntpServer.h"
#include "support/ModalAnswer.h"
#include "support/StoredRecords.h"
#include "windows/unitServerProperties.h"

#include <QLineEdit>
#include <QTextBrowser>

#include <filesystem>

using namespace mainwindowtest;

namespace {

const std::string Greeting = "200 news.example ready\r\n";

// The server's whole reply to ARTICLE <id>: the article with the given
// extra header lines, then its end.
std::string ArticleReply(const std::string& id, const std::string& headers, const std::string& body)
{
    return "220 0 " + id + "\r\nSubject: linked\r\nFrom: Ann Archer <ann@example.org>\r\nMessage-ID: " + id +
           "\r\n" + headers + "\r\n" + body + "\r\n.\r\n";
}

std::vector<int32_t> StoredNumbers(const std::string& path)
{
    std::vector<int32_t> numbers;
    for (const cMessageRef& record : StoredRecords(path)) numbers.push_back(record->ArticleNumber);
    return numbers;
}

}  // namespace

class NewsLinksTest : public QObject {
    Q_OBJECT

private:
    // Two accounts: "Home" on 127.0.0.1:119 with alt.test (articles 1 and 2,
    // stored with bodies) and comp.lang.c (article 7); "Other" without a
    // server, with misc.test.
    void OpenWithStores()
    {
        Env.AddAccount("Home", 119);
        Env.AddAccount("Other", 0);
        Store(GroupStorePath("Home", "alt.test"), {{1, "First", true, "one"}, {2, "Second", true, "two"}});
        Store(GroupStorePath("Home", "comp.lang.c"), {{7, "Seventh", true, "seven"}});
        Store(GroupStorePath("Other", "misc.test"), {});
        Env.Open();
    }
    cFolderNode* Group(const std::string& account, const std::string& group) const
    {
        return Env.Node(GroupStorePath(account, group));
    }
    std::string FocusedID() const
    {
        const cMessage* msg = Env.Main->FocusedMessage();
        return msg ? msg->MessageID : std::string();
    }

    cMainWindowEnv Env;

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void aLinkToASubscribedGroupOrArticleSelectsIt()
    {
        OpenWithStores();
        struct Case {
            const char* Link;
            std::pair<const char*, const char*> Folder;
            const char* Focused;  // the focused row's message id, or null
        };
        const Case cases[] = {
            {"news:Alt.Test", {"Home", "alt.test"}, nullptr},
            {"news:misc.test", {"Other", "misc.test"}, nullptr},
            {"nntp://127.0.0.1:119/comp.lang.c", {"Home", "comp.lang.c"}, nullptr},
            {"nntp://127.0.0.1/alt.test/2", {"Home", "alt.test"}, "<2@example.org>"},
            // An article by its message id, in whichever group holds it.
            {"news:7@example.org", {"Home", "comp.lang.c"}, "<7@example.org>"},
            {"news:%3C1@example.org%3E", {"Home", "alt.test"}, "<1@example.org>"},
            {"news://127.0.0.1/2@example.org", {"Home", "alt.test"}, "<2@example.org>"},
        };
        for (const Case& c : cases) {
            Env.Main->OpenNewsLink(c.Link);
            QVERIFY2(Env.CurrentNode() == Group(c.Folder.first, c.Folder.second), c.Link);
            if (!c.Focused) continue;
            QCOMPARE(FocusedID(), std::string(c.Focused));
            // Stored with its body, the article is shown at once.
            const cMessage* shown = Env.Frame()->ShownMessage();
            QCOMPARE(shown ? shown->MessageID : std::string(), std::string(c.Focused));
        }
        QCOMPARE(Env.Platform->Messages().size(), size_t(0));
        QVERIFY(!Env.Main->TasksRunning());
    }

    void aGroupNotSubscribedIsOfferedAndSubscribedOnYes()
    {
        OpenWithStores();
        Env.Platform->QueueAnswer(MsgAnswer::No);
        Env.Main->OpenNewsLink("news:comp.os.linux");
        QVERIFY(!std::filesystem::exists(GroupStorePath("Home", "comp.os.linux")));
        QVERIFY(!Group("Home", "comp.os.linux"));

        Env.Platform->QueueAnswer(MsgAnswer::Yes);
        Env.Main->OpenNewsLink("news:comp.os.linux");
        QVERIFY(std::filesystem::exists(GroupStorePath("Home", "comp.os.linux")));
        QVERIFY(Group("Home", "comp.os.linux"));
        QCOMPARE(Env.CurrentNode(), Group("Home", "comp.os.linux"));
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[1].Text, std::string("You are not subscribed to \"comp.os.linux\" on \"Home\". Subscribe to it now?"));
        QCOMPARE(shown[1].Buttons, MsgButtons::YesNo);
        QVERIFY(!Env.Main->TasksRunning());
    }

    void aBadLinkIsRefusedNamingItAndChangesNothing()
    {
        OpenWithStores();
        Env.SelectFolder(GroupStorePath("Home", "alt.test"));
        const struct {
            const char* Link;
            const char* Message;
        } cases[] = {
            {"news:alt test",
             "The link \"news:alt test\" cannot be opened: it holds a blank, a control character or a non-ASCII byte."},
            {"news:../../x", "The link \"news:../../x\" cannot be opened: \"../../x\" is not a newsgroup name."},
            {"news:a\r\nb", "The link \"news:a??b\" cannot be opened: it holds a blank, a control character or a non-ASCII byte."},
            {"http://example.org/", "The link \"http://example.org/\" cannot be opened: it is not a news: or nntp: link."},
        };
        for (const auto& c : cases) {
            const size_t before = Env.Platform->Messages().size();
            Env.Main->OpenNewsLink(c.Link);
            const auto shown = Env.Platform->Messages();
            QCOMPARE(shown.size(), before + 1);
            QCOMPARE(shown.back().Text, std::string(c.Message));
            QCOMPARE(shown.back().Icon, MsgIcon::Error);
        }
        QCOMPARE(Env.CurrentNode(), Group("Home", "alt.test"));
        QCOMPARE(ListServers(), (cStringList{"Home", "Other"}));
        // An article no store holds, with no server to ask, is reported,
        // not guessed at.
        OpenServerSettings("Home")->SetServer("");
        Env.Main->OpenNewsLink("news:<99@example.org>");
        QVERIFY(!Env.Main->TasksRunning());
        QCOMPARE(Env.Platform->Messages().back().Text,
                 std::string("The article <99@example.org> is not stored in any subscribed group."));
        QCOMPARE(Env.CurrentNode(), Group("Home", "alt.test"));
    }

    void aServerNoAccountUsesOffersTheServerPropertiesAndConnectsNowhere()
    {
        OpenWithStores();
        // No: nothing at all.
        Env.Platform->QueueAnswer(MsgAnswer::No);
        Env.Main->OpenNewsLink("nntp://news.example.org:563/alt.test");
        QCOMPARE(Env.Platform->Messages().back().Text,
                 std::string("No account uses the server \"news.example.org\". Create one now?"));

        // Yes: the server properties of a new account, filled in from the
        // link; cancelled, nothing is created.
        Env.Platform->QueueAnswer(MsgAnswer::Yes);
        QString address, port, name;
        const cModalAnswer<TfrmServerProperties> cancel([&](TfrmServerProperties* dialog) {
            address = dialog->findChild<QLineEdit*>(Text("edtAddress"))->text();
            port = dialog->findChild<QLineEdit*>(Text("edtPort"))->text();
            name = dialog->findChild<QLineEdit*>(Text("edtServerName"))->text();
            dialog->reject();
        });
        Env.Main->OpenNewsLink("nntp://news.example.org:563/alt.test");
        QVERIFY(cancel.Answered());
        QCOMPARE(address, Text("news.example.org"));
        QCOMPARE(port, Text("563"));
        QCOMPARE(name, QString());
        QCOMPARE(ListServers(), (cStringList{"Home", "Other"}));
        QVERIFY(!Env.Main->TasksRunning());
    }

    // Two links to the same article before it arrives: one fetch (the
    // server's script takes one ARTICLE). The first subscribed group of its
    // Newsgroups header gets it, numbered by its Xref header there.
    void anArticleNoStoreHoldsIsFetchedOnceStoredAndOpened()
    {
        const std::string id = "<50@example.org>";
        cFakeNntpServer server(cNntpScript()
                                   .serverSends(Greeting)
                                   .expectClient("ARTICLE " + id + "\r\n")
                                   .serverSends(ArticleReply(id,
                                                             "Newsgroups: misc.none, comp.lang.c,alt.test\r\n"
                                                             "Xref: news.example misc.none:3 alt.test:50 comp.lang.c:9\r\n",
                                                             "Fetched by its id."))
                                   .expectClient("ARTICLE <51@example.org>\r\n")
                                   .serverSends(ArticleReply("<51@example.org>", "Newsgroups: comp.lang.c\r\n",
                                                             "Into the list shown.")));
        Env.AddAccount("Home", server.Port());
        Store(GroupStorePath("Home", "alt.test"), {{1, "First", true, "one"}});
        Store(GroupStorePath("Home", "comp.lang.c"), {{7, "Seventh", true, "seven"}});
        Env.Open();
        Env.SelectFolder(GroupStorePath("Home", "alt.test"));

        Env.Main->OpenNewsLink("news:50@example.org");
        Env.Main->OpenNewsLink("news:%3C50@example.org%3E");
        QTRY_COMPARE_WITH_TIMEOUT(FocusedID(), id, 10000);
        QCOMPARE(Env.CurrentNode(), Group("Home", "comp.lang.c"));
        QTRY_VERIFY_WITH_TIMEOUT(Env.Frame()->Shown(), 10000);
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("Fetched by its id.")));

        // Into the group shown: its list is built anew with the new row.
        Env.Main->OpenNewsLink("news:51@example.org");
        QTRY_COMPARE_WITH_TIMEOUT(FocusedID(), std::string("<51@example.org>"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Env.Frame()->Viewer()->toPlainText().contains(Text("Into the list shown.")), 10000);
        QCOMPARE(Env.MessagesModel()->FindMessageRow(id).isValid(), true);
        FINISH_TASK_THREADS();
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
        QCOMPARE(Env.Platform->Messages().size(), size_t(0));

        QCOMPARE(StoredNumbers(GroupStorePath("Home", "comp.lang.c")), (std::vector<int32_t>{7, 9, 0}));
        QCOMPARE(StoredNumbers(GroupStorePath("Home", "alt.test")), (std::vector<int32_t>{1}));
        const cMessageRef stored = StoredRecords(GroupStorePath("Home", "comp.lang.c"))[1];
        QCOMPARE(stored->MessageID, id);
        QCOMPARE(stored->Subject, std::string("linked"));
        QCOMPARE(int(stored->HasBody), 1);

        // Now stored, the link opens it from its store.
        Env.SelectFolder(GroupStorePath("Home", "alt.test"));
        Env.Main->OpenNewsLink("news:50@example.org");
        QCOMPARE(Env.CurrentNode(), Group("Home", "comp.lang.c"));
        QCOMPARE(FocusedID(), id);
        QVERIFY(!Env.Main->TasksRunning());
    }

    // 430 and any other refusal: a message naming the id; nothing stored,
    // the folder shown stays.
    void anArticleTheServerRefusesIsReportedAndNothingIsStored()
    {
        cFakeNntpServer server(cNntpScript()
                                   .serverSends(Greeting)
                                   .expectClient("ARTICLE <98@example.org>\r\n")
                                   .serverSends("430 No such article\r\n")
                                   .expectClient("ARTICLE <97@example.org>\r\n")
                                   .serverSends("503 Program fault\r\n"));
        Env.AddAccount("Home", server.Port());
        Store(GroupStorePath("Home", "alt.test"), {{1, "First", true, "one"}});
        Env.Open();
        Env.SelectFolder(GroupStorePath("Home", "alt.test"));
        const struct {
            const char* Link;
            const char* Message;
        } cases[] = {
            {"news:98@example.org", "The article <98@example.org> is not on the server of \"Home\"."},
            {"news:97@example.org", "The article <97@example.org> could not be fetched from \"Home\": 503 Program fault"},
        };
        for (const auto& c : cases) {
            const size_t before = Env.Platform->Messages().size();
            Env.Main->OpenNewsLink(c.Link);
            QTRY_COMPARE_WITH_TIMEOUT(Env.Platform->Messages().size(), before + 1, 10000);
            QCOMPARE(Env.Platform->Messages().back().Text, std::string(c.Message));
            QCOMPARE(Env.Platform->Messages().back().Icon, MsgIcon::Error);
        }
        FINISH_TASK_THREADS();
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
        QCOMPARE(StoredNumbers(GroupStorePath("Home", "alt.test")), (std::vector<int32_t>{1}));
        QCOMPARE(ListGroups("Home"), (cStringList{"alt.test"}));
        QCOMPARE(Env.CurrentNode(), Group("Home", "alt.test"));
    }

    // In none of the account's groups: the first of them is offered. No
    // stores nothing; Yes subscribes, stores it there (no Xref: number 0)
    // and opens it.
    void anArticleInGroupsNotSubscribedOffersTheFirst()
    {
        const std::string id = "<60@example.org>";
        const std::string reply = ArticleReply(id, "Newsgroups: rec.none,rec.other\r\n", "Offered.");
        cFakeNntpServer server(cNntpScript()
                                   .serverSends(Greeting)
                                   .expectClient("ARTICLE " + id + "\r\n")
                                   .serverSends(reply)
                                   .expectClient("ARTICLE " + id + "\r\n")
                                   .serverSends(reply));
        Env.AddAccount("Home", server.Port());
        Store(GroupStorePath("Home", "alt.test"), {{1, "First", true, "one"}});
        Env.Open();
        Env.SelectFolder(GroupStorePath("Home", "alt.test"));

        Env.Platform->QueueAnswer(MsgAnswer::No);
        Env.Main->OpenNewsLink("news:60@example.org");
        QTRY_COMPARE_WITH_TIMEOUT(Env.Platform->Messages().size(), size_t(1), 10000);
        QCOMPARE(Env.Platform->Messages().back().Text,
                 std::string("You are not subscribed to \"rec.none\" on \"Home\". Subscribe to it now?"));
        QCOMPARE(ListGroups("Home"), (cStringList{"alt.test"}));
        QVERIFY(!std::filesystem::exists(GroupStorePath("Home", "rec.none")));
        QCOMPARE(Env.CurrentNode(), Group("Home", "alt.test"));

        Env.Platform->QueueAnswer(MsgAnswer::Yes);
        Env.Main->OpenNewsLink("news:60@example.org");
        QTRY_COMPARE_WITH_TIMEOUT(FocusedID(), id, 10000);
        QCOMPARE(Env.Platform->Messages().size(), size_t(2));
        QCOMPARE(Env.CurrentNode(), Group("Home", "rec.none"));
        QTRY_VERIFY_WITH_TIMEOUT(Env.Frame()->Shown(), 10000);
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("Offered.")));
        QCOMPARE(StoredNumbers(GroupStorePath("Home", "rec.none")), (std::vector<int32_t>{0}));
        FINISH_TASK_THREADS();
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }
};

QTEST_MAIN(NewsLinksTest)
#include "news_links_test.moc"
