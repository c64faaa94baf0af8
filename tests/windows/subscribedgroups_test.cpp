// The subscribed groups dialog as the user meets it: the quick search and
// its timer, choosing and giving up groups by double clicks, Ctrl+Tab, the
// size kept; ManageSubscriptions carrying out only real differences, in the
// order the folder tree needs, an account without a groups list (asked,
// kept, and the dialog opening once a fetched list arrived); the pick of
// groups to post to; and names that cannot be file names refused.

#include "config/unitOptionKeys.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/DialogChecks.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "support/ModalAnswer.h"
#include "support/QtRecordingPlatform.h"
#include "support/TestAccounts.h"
#include "support/TestDataDir.h"
#include "support/UiTaskWait.h"
#include "tasks/unitTaskQueue.h"
#include "windows/unitManageSubscriptions.h"
#include "windows/unitSubscribedGroups.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using cNames = std::vector<std::string>;

namespace {

template <class T>
T* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The rows of "All groups" as the user reads them.
QStringList AllGroupRows(QWidget* dialog)
{
    QAbstractItemModel* model = Child<QListView>(dialog, "lstAllGroups")->model();
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i) rows << model->index(i, 0).data().toString();
    return rows;
}

QStringList SelectedRows(QWidget* dialog)
{
    auto* list = Child<QListWidget>(dialog, "lstSubscribedGroups");
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

bool HasChosenMark(QWidget* dialog, const QString& group)
{
    QAbstractItemModel* model = Child<QListView>(dialog, "lstAllGroups")->model();
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data().toString() == group)
            return !model->index(i, 0).data(Qt::DecorationRole).value<QIcon>().isNull();
    return false;
}

// Double-clicks the row of the group on "All groups", as the user would.
void DoubleClickGroup(QWidget* dialog, const QString& group)
{
    auto* list = Child<QListView>(dialog, "lstAllGroups");
    const QModelIndexList hits =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, group, 1, Qt::MatchExactly);
    QVERIFY2(!hits.isEmpty(), qPrintable(group));
    list->scrollTo(hits[0]);
    const QPoint at = list->visualRect(hits[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void DoubleClickSelected(QWidget* dialog, int row)
{
    auto* list = Child<QListWidget>(dialog, "lstSubscribedGroups");
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

std::unique_ptr<TfrmSubscribedGroups> OpenDialog(const std::string& groupsText, const cNames& chosen = {})
{
    auto dialog = std::make_unique<TfrmSubscribedGroups>();
    cGroupNames groups;
    groups.SetText(groupsText);
    dialog->SetGroups(std::move(groups));
    dialog->SetChosen(chosen);
    dialog->show();
    return dialog;
}

// Every file under the data directory with its bytes.
std::map<std::string, std::string> DataFiles(const QString& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root.toStdString()))
        if (entry.is_regular_file()) files[entry.path().string()] = FileBytes(entry.path().string());
    return files;
}

const std::string SampleGroups =
    "alt.binaries.pictures\r\nalt.test\r\nrec.pictures.alt\r\ncomp.lang.c\r\nalt.pictures\r\n";

}  // namespace

class SubscribedGroupsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetPlatform(&Recorder);
        QVERIFY(Data.Create());
    }
    void cleanupTestCase()
    {
        SetPlatform(nullptr);
        Data.Remove();
    }
    void init()
    {
        Recorder.Trashed.clear();
        Recorder.TrashRefuses.clear();
    }
    void cleanup()
    {
        FINISH_TASK_THREADS();
    }

    void theDialogOpensOnAllGroupsAtItsKeptSize()
    {
        OptionsFile()->EraseSection("SubscribedGroupsDialog");
        const auto open = [] { return OpenDialog(SampleGroups); };
        CheckSizeKeptButNotPosition(open, "SubscribedGroupsDialog", QSize(400, 460), QSize(517, 391));
        const auto dialog = open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Groups"));
        QCOMPARE(Child<QLabel>(dialog.get(), "lblHeading")->text(), QStringLiteral("Subscribed groups manager"));
        auto* pages = Child<QTabWidget>(dialog.get(), "pgsPages");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tabAllGroups"));
        QCOMPARE(pages->tabText(0), QStringLiteral("All groups"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Selected"));
        QVERIFY(Child<QPushButton>(dialog.get(), "btnOK")->isDefault());
        QCOMPARE(Child<QPushButton>(dialog.get(), "btnCancel")->text(), QStringLiteral("&Cancel"));

        // Ctrl+Tab goes from one page to the other and back.
        QTest::keyClick(Child<QLineEdit>(dialog.get(), "edtSearch"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tabSelected"));
        QTest::keyClick(pages->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tabAllGroups"));
    }

    // "alt pictures" finds, in file order, the names holding both words,
    // half a second after the last keystroke and not before; the page
    // "All groups" comes to the front; an emptied edit shows all again.
    void theQuickSearchRunsAfterTheTimer()
    {
        const auto dialog = OpenDialog(SampleGroups);
        const QStringList all = AllGroupRows(dialog.get());
        QCOMPARE(all.size(), 5);
        auto* pages = Child<QTabWidget>(dialog.get(), "pgsPages");
        auto* search = Child<QLineEdit>(dialog.get(), "edtSearch");

        QTest::keyClicks(search, QStringLiteral("alt pictures"));
        pages->setCurrentIndex(1);
        QTest::qWait(300);  // a timer of 500 ms cannot have run yet
        QCOMPARE(AllGroupRows(dialog.get()), all);
        QTRY_COMPARE_WITH_TIMEOUT(AllGroupRows(dialog.get()),
                                  QStringList({QStringLiteral("alt.binaries.pictures"),
                                               QStringLiteral("rec.pictures.alt"), QStringLiteral("alt.pictures")}),
                                  5000);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tabAllGroups"));

        search->clear();
        QTRY_COMPARE_WITH_TIMEOUT(AllGroupRows(dialog.get()), all, 5000);
    }

    void aSearchWithAnEmptyWordFindsNothing()
    {
        const auto dialog = OpenDialog(SampleGroups);
        auto* search = Child<QLineEdit>(dialog.get(), "edtSearch");
        for (const char* text : {" alt", "alt  pictures", " "}) {
            search->setText(QString::fromLatin1(text));
            QTRY_COMPARE_WITH_TIMEOUT(AllGroupRows(dialog.get()), QStringList(), 5000);
            search->setText(QStringLiteral("alt"));
            QTRY_COMPARE_WITH_TIMEOUT(AllGroupRows(dialog.get()).size(), 4, 5000);
        }
    }

    // Letter case does not matter in telling whether a group is chosen.
    void doubleClicksChooseAndGiveUpGroups()
    {
        const auto dialog = OpenDialog(SampleGroups, {"Alt.Test", "comp.lang.c"});
        QWidget* d = dialog.get();
        QVERIFY(HasChosenMark(d, QStringLiteral("alt.test")));
        QVERIFY(!HasChosenMark(d, QStringLiteral("alt.pictures")));

        DoubleClickGroup(d, QStringLiteral("alt.test"));
        QCOMPARE(SelectedRows(d), QStringList{QStringLiteral("comp.lang.c")});
        QVERIFY(!HasChosenMark(d, QStringLiteral("alt.test")));
        DoubleClickGroup(d, QStringLiteral("alt.test"));
        QCOMPARE(SelectedRows(d), QStringList({QStringLiteral("comp.lang.c"), QStringLiteral("alt.test")}));
        QVERIFY(HasChosenMark(d, QStringLiteral("alt.test")));

        // On "Selected" a double click gives the name up.
        Child<QTabWidget>(d, "pgsPages")->setCurrentIndex(1);
        DoubleClickSelected(d, 0);
        QCOMPARE(SelectedRows(d), QStringList{QStringLiteral("alt.test")});
        QVERIFY(!HasChosenMark(d, QStringLiteral("comp.lang.c")));
        QCOMPARE(dialog->Chosen(), cNames{"alt.test"});
    }

    // Nothing on disk changes and the folder tree is not asked to.
    void theSameGroupsInAnotherOrderChangeNothing()
    {
        const std::string account = NewAccount(SampleGroups, {"alt.test", "comp.lang.c"});
        WriteText(GroupStorePath(account, "alt.test"), "records");
        const auto files = DataFiles(Data.Path());
        int hooksCalled = 0;
        const cSubscriptionHooks hooks{[&](const cSubscriptionChanges&) { ++hooksCalled; },
                                       [&](const cSubscriptionChanges&) { ++hooksCalled; }};
        cModalAnswer<TfrmSubscribedGroups> answer(Once([](TfrmSubscribedGroups* d) {
            DoubleClickGroup(d, QStringLiteral("alt.test"));  // out, then in again at the end
            DoubleClickGroup(d, QStringLiteral("alt.test"));
            QCOMPARE(d->Chosen(), (cNames{"comp.lang.c", "alt.test"}));
            d->accept();
        }));
        QVERIFY(!ManageSubscriptions(nullptr, account, hooks));
        QVERIFY(answer.Answered());
        QCOMPARE(hooksCalled, 0);
        QVERIFY(DataFiles(Data.Path()) == files);
        QVERIFY(Recorder.Trashed.empty());
    }

    // The tree lets go of the stores before the files change, and is told
    // what was done; "&Cancel" changes nothing.
    void confirmedChangesAreCarriedOutInTheTreesOrder()
    {
        const std::string account = NewAccount(SampleGroups, {"alt.test", "comp.lang.c"});
        const auto cancel = [](TfrmSubscribedGroups* d) {
            DoubleClickGroup(d, QStringLiteral("alt.test"));
            d->reject();
        };
        {
            cModalAnswer<TfrmSubscribedGroups> answer(Once(cancel));
            QVERIFY(!ManageSubscriptions(nullptr, account));
            QVERIFY(answer.Answered());
            QCOMPARE(ListGroups(account), (cNames{"alt.test", "comp.lang.c"}));
        }

        std::vector<std::string> calls;
        cSubscriptionHooks hooks;
        hooks.BeforeChanges = [&](const cSubscriptionChanges& planned) {
            calls.push_back("before +" + Joined(planned.Added) + " -" + Joined(planned.Removed) +
                            " trashed " + std::to_string(Recorder.Trashed.size()));
        };
        hooks.AfterChanges = [&](const cSubscriptionChanges& done) {
            calls.push_back("after +" + Joined(done.Added) + " -" + Joined(done.Removed));
        };
        cModalAnswer<TfrmSubscribedGroups> answer(Once([](TfrmSubscribedGroups* d) {
            DoubleClickGroup(d, QStringLiteral("alt.test"));
            DoubleClickGroup(d, QStringLiteral("alt.pictures"));
            DoubleClickGroup(d, QStringLiteral("rec.pictures.alt"));
            d->accept();
        }));
        QVERIFY(ManageSubscriptions(nullptr, account, hooks));
        QVERIFY(answer.Answered());
        QCOMPARE(calls, (std::vector<std::string>{
                            "before +alt.pictures,rec.pictures.alt -alt.test trashed 0",
                            "after +alt.pictures,rec.pictures.alt -alt.test"}));
        const std::string removed = GroupStorePath(account, "alt.test");
        QCOMPARE(Recorder.Trashed, (cNames{removed, BodyFileName(removed)}));
        for (const char* group : {"alt.pictures", "rec.pictures.alt"}) {
            QCOMPARE(FileBytes(GroupStorePath(account, group)), std::string());
            QVERIFY(fs::exists(BodyFileName(GroupStorePath(account, group))));
        }
    }

    // The question is asked; whatever the answer, the subscriptions stay.
    // On "No" nothing is fetched.
    void anAccountWithoutAGroupsListIsAskedAndKeepsItsGroups()
    {
        const std::string account = NewAccount({}, {"alt.kept"});
        WriteText(GroupStorePath(account, "alt.kept"), "records");
        const auto files = DataFiles(Data.Path());
        const size_t shownBefore = Recorder.Messages().size();
        Recorder.QueueAnswer(MsgAnswer::No);
        QVERIFY(!ManageSubscriptions(nullptr, account));
        const auto shown = Recorder.Messages();
        QCOMPARE(shown.size(), shownBefore + 1);
        QCOMPARE(shown.back().Text,
                 std::string("No groups list has been fetched for this server, would you like to do it now?"));
        QCOMPARE(shown.back().Caption, std::string("No groups"));
        QVERIFY(shown.back().Buttons == MsgButtons::YesNo);
        QVERIFY(!CurrentTaskQueue());
        QVERIFY(DataFiles(Data.Path()) == files);
    }

    // On "Yes" the list is fetched, and the dialog opens by itself on it;
    // what is chosen there is subscribed, the old group kept.
    void aFetchedListOpensTheDialogOnceItHasArrived()
    {
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("LIST\r\n")
                                   .serverSends("215 list follows\r\nalt.fresh 10 1 y\r\nalt.kept 5 1 y\r\n.\r\n"));
        const std::string account = NewAccount({}, {"alt.kept"}, server.Port());
        cNames added;
        cSubscriptionHooks hooks;
        hooks.AfterChanges = [&](const cSubscriptionChanges& done) { added = done.Added; };
        QStringList rowsSeen;
        cModalAnswer<TfrmSubscribedGroups> answer(
            Once([&](TfrmSubscribedGroups* d) {
                rowsSeen = AllGroupRows(d);
                DoubleClickGroup(d, QStringLiteral("alt.fresh"));
                d->accept();
            }),
            10000);
        Recorder.QueueAnswer(MsgAnswer::Yes);
        QVERIFY(!ManageSubscriptions(nullptr, account, hooks));
        QTRY_VERIFY_WITH_TIMEOUT(answer.Answered(), 10000);
        QCOMPARE(server.Problems(), std::string());
        QCOMPARE(rowsSeen, QStringList({QStringLiteral("alt.fresh"), QStringLiteral("alt.kept")}));
        QCOMPARE(added, cNames{"alt.fresh"});
        QCOMPARE(ListGroups(account), (cNames{"alt.fresh", "alt.kept"}));
        QCOMPARE(FileBytes(GroupStorePath(account, "alt.kept")), std::string());
    }

    // Names from the server's list that are no plain file names are shown
    // but cannot be chosen: each is refused with a message, and nothing is
    // created anywhere.
    void namesThatCannotBeFileNamesAreRefused()
    {
        const cNames bad = {"../x", "/", "a/b", "...", "..", std::string("bell\x07") + "name", "back\\slash"};
        std::string list = "alt.good\r\n";
        for (const std::string& name : bad) list += name + "\r\n";
        const std::string account = NewAccount(list, {});
        const auto files = DataFiles(Data.Path());
        const size_t shownBefore = Recorder.Messages().size();
        cModalAnswer<TfrmSubscribedGroups> answer(Once([&](TfrmSubscribedGroups* d) {
            const QStringList rows = AllGroupRows(d);
            for (int row = 1; row < rows.size(); ++row) DoubleClickGroup(d, rows[row]);
            QCOMPARE(d->Chosen(), cNames());
            QCOMPARE(AllGroupRows(d).size(), int(bad.size()) + 1);
            d->accept();
        }));
        QVERIFY(!ManageSubscriptions(nullptr, account));
        QVERIFY(answer.Answered());
        QVERIFY(DataFiles(Data.Path()) == files);
        const auto shown = Recorder.Messages();
        QCOMPARE(shown.size(), shownBefore + bad.size());
        QCOMPARE(shown[shownBefore].Text.substr(0, 30), std::string("'../x' cannot be a group name:"));
        QCOMPARE(shown[shownBefore].Caption, std::string("Groups"));
        QCOMPARE(shown[shownBefore + 5].Text.substr(0, 15), std::string("'bell\\x07name' "));
    }

    // An account name that is no plain file name, and a groups list that
    // cannot be read: the user is told, no dialog opens, nothing changes.
    void anUnusableAccountOrGroupsListIsToldAndChangesNothing()
    {
        const std::string account = NewAccount({}, {"alt.kept"});
        fs::create_directory(GroupsListFile(account));  // a directory where the list should be
        const auto files = DataFiles(Data.Path());
        const size_t shownBefore = Recorder.Messages().size();
        QVERIFY(!ManageSubscriptions(nullptr, "../" + account));
        QVERIFY(!ManageSubscriptions(nullptr, account));
        QCOMPARE(PickGroups(nullptr, account, {"alt.kept"}), cNames{"alt.kept"});
        const auto shown = Recorder.Messages();
        QCOMPARE(shown.size(), shownBefore + 3);
        QCOMPARE(shown[shownBefore].Text, "'../" + account + "' cannot be an account name");
        const std::string unreadable = "In ManageSubscriptions (): 'The groups list " + GroupsListFile(account) +
                                       " cannot be read: Is a directory'";
        QCOMPARE(QString::fromStdString(shown[shownBefore + 1].Text), QString::fromStdString(unreadable));
        QCOMPARE(shown[shownBefore + 1].Caption, std::string("Error"));
        QVERIFY(DataFiles(Data.Path()) == files);
    }

    // The compose window's pick: the chosen names come back, nothing is
    // subscribed; Cancel and a missing list give the names back as they were.
    void pickingGroupsReturnsTheirNames()
    {
        const std::string account = NewAccount(SampleGroups, {"alt.test"});
        const cNames preselected = {"comp.lang.c", "x.not.listed"};
        {
            cModalAnswer<TfrmSubscribedGroups> answer(Once([](TfrmSubscribedGroups* d) {
                QCOMPARE(Child<QLabel>(d, "lblHeading")->text(), QStringLiteral("Newsgroups to post to"));
                QVERIFY(HasChosenMark(d, QStringLiteral("comp.lang.c")));
                QVERIFY(!HasChosenMark(d, QStringLiteral("alt.test")));
                DoubleClickGroup(d, QStringLiteral("alt.pictures"));
                DoubleClickGroup(d, QStringLiteral("comp.lang.c"));
                d->accept();
            }));
            QCOMPARE(PickGroups(nullptr, account, preselected), (cNames{"x.not.listed", "alt.pictures"}));
            QVERIFY(answer.Answered());
        }
        QCOMPARE(ListGroups(account), cNames{"alt.test"});
        {
            cModalAnswer<TfrmSubscribedGroups> answer(Once([](TfrmSubscribedGroups* d) {
                DoubleClickGroup(d, QStringLiteral("alt.pictures"));
                d->reject();
            }));
            QCOMPARE(PickGroups(nullptr, account, preselected), preselected);
            QVERIFY(answer.Answered());
        }
        const std::string noList = NewAccount({}, {});
        Recorder.QueueAnswer(MsgAnswer::No);
        QCOMPARE(PickGroups(nullptr, noList, preselected), preselected);
        QCOMPARE(Recorder.Messages().back().Caption, std::string("No groups"));
    }

private:
    // A new account with its groups list (none when empty) and stores.
    std::string NewAccount(const std::string& groupsList, const cNames& subscribed, int port = 0)
    {
        const std::string account = "srv" + std::to_string(++Accounts);
        AddTestAccount(account, port);
        if (!groupsList.empty()) WriteText(GroupsListFile(account), groupsList);
        for (const std::string& group : subscribed)
            if (!cMailbox::CreateEmptyMailbox(GroupStorePath(account, group))) qFatal("no store");
        return account;
    }
    // The answer acts once, however often the helper calls it.
    static std::function<void(TfrmSubscribedGroups*)> Once(std::function<void(TfrmSubscribedGroups*)> act)
    {
        return [act, done = std::make_shared<bool>(false)](TfrmSubscribedGroups* d) {
            if (!std::exchange(*done, true)) act(d);
        };
    }
    static std::string Joined(const cNames& names)
    {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
        return text;
    }

    cQtRecordingPlatform Recorder;
    cTestDataDir Data;
    int Accounts = 0;
};

QTEST_MAIN(SubscribedGroupsTest)
#include "subscribedgroups_test.moc"
