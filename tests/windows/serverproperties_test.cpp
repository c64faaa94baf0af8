// The server properties dialog as the user drives it: a new account and the
// groups list question, editing one, the OK rule, the time-out slider, TLS
// and the port, compression, the abbreviations page (patterns offered, the
// proposal, adding with Enter, moving, deleting, the order written, the
// column widths kept), every refusal of bad input with nothing written, a
// password that cannot be read back kept, and the connection test against a
// server that greets, one that refuses and one that never answers.

#include "support/FakeNntpServer.h"
#include "support/ModalAnswer.h"
#include "support/QtRecordingPlatform.h"
#include "support/TestDataDir.h"
#include "support/UiTaskWait.h"
#include "config/unitAccountSettings.h"
#include "config/unitIniFile.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitTaskQueue.h"
#include "tasks/unitTaskThreads.h"
#include "windows/unitServerProperties.h"
#include "windows/unitTasksProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QFormLayout>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// The first line the fake server sends; the connection test result quotes it back.
constexpr const char* Greeting = "200 news.example ready\r\n";

template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    // Searches the dialog's whole widget tree; a missing control ends the run with its name.
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

// Every path under the data directory, to show that nothing else appeared.
std::set<std::string> Tree(const std::string& root)
{
    // Every path under the root, gathered recursively into a sorted set, so a before-and-after
    // comparison shows any file or folder created.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) paths.insert(entry.path().string());
    return paths;
}

// UTF-8 conversion for the texts used in data rows.
QString S(const char* text) { return QString::fromUtf8(text); }

QStringList L(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) list << S(text);
    return list;
}

// Reads the file in binary, so CRLF endings are kept; a file that cannot be opened yields an empty
// string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class ServerPropertiesTest : public QObject {
    Q_OBJECT

    cTestDataDir Data;
    // Records every message box shown and answers questions from a queue the test fills.
    std::unique_ptr<cQtRecordingPlatform> Recorder;
    // Owning the dialog here lets cleanup() destroy it before task threads are finished.
    std::unique_ptr<TfrmServerProperties> Dialog;

    // An empty account name opens the dialog for a new account. Activation is awaited for up to 2
    // seconds, and a failure only warns, because focus-dependent tests check focus themselves.
    TfrmServerProperties* Open(const std::string& account)
    {
        Dialog = std::make_unique<TfrmServerProperties>(account);
        Dialog->show();
        QApplication::setActiveWindow(Dialog.get());
        if (!QTest::qWaitForWindowActive(Dialog.get(), 2000)) qWarning("the dialog did not become active");
        return Dialog.get();
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(Dialog.get(), name); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(Dialog.get(), name); }
    QTreeWidget* List() { return Child<QTreeWidget>(Dialog.get(), "lstAbbreviations"); }

    // A new account's fields, all filled and valid.
    void FillNew(const QString& name)
    {
        Edit("edtServerName")->setText(name);
        Edit("edtAddress")->setText(QStringLiteral("news.example.com"));
        Edit("edtEmail")->setText(QStringLiteral("joe@example.com"));
    }
    void ClickOK() { QTest::mouseClick(Button("btnOK"), Qt::LeftButton); }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : Recorder->Messages()) texts.push_back(shown.Text);
        return texts;
    }
    // Each row is read as "pattern=short form" from columns 0 and 1, in list order.
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            rows << List()->topLevelItem(i)->text(0) + QLatin1Char('=') + List()->topLevelItem(i)->text(1);
        return rows;
    }
    void AddAbbreviation(const QString& pattern, const QString& shortForm)
    {
        // Types into the combo box's edit rather than choosing an item, so any text can be tried,
        // including refused ones.
        Child<QComboBox>(Dialog.get(), "cboPatterns")->setEditText(pattern);
        Edit("edtShorternedName")->setText(shortForm);
        QTest::mouseClick(Button("btnAddShorternedName"), Qt::LeftButton);
    }
    void MakeAccount(const std::string& name)
    {
        // Creates the folder before the settings, then writes server, port and e-mail; QVERIFY
        // fails the test if any write fails.
        fs::create_directories(ServerDir(name));
        auto s = OpenServerSettings(name);
        QVERIFY(s->SetServer("news.example.com") && s->SetPort(119) && s->SetEmail("joe@example.com"));
    }
    // Points the test at the local fake server with fixed credentials. The click starts the test
    // without waiting for it to end.
    void StartTest(int port, bool auth)
    {
        Edit("edtAddress")->setText(QStringLiteral("127.0.0.1"));
        Edit("edtPort")->setText(QString::number(port));
        Child<QCheckBox>(Dialog.get(), "chkAuth")->setChecked(auth);
        Edit("edtUserName")->setText(QStringLiteral("ann"));
        Edit("edtPassword")->setText(QStringLiteral("secret"));
        QTest::mouseClick(Button("btnTestConnection"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The data directory and the key file inside it are made once for the whole run.
        QVERIFY(Data.Create());
        SetSecretKeyFile(AppPaths().DataDir + "secret.key");
        // Installed once, so queued tasks have a progress window during any test.
        InstallTasksProgressWindow();
    }
    void init()
    {
        // A new recorder per test, so messages and queued answers from one test never reach
        // another.
        Recorder = std::make_unique<cQtRecordingPlatform>();
        SetPlatform(Recorder.get());
    }
    void cleanup()
    {
        // The dialog is destroyed first and the task threads are finished next. Then the progress
        // window is closed and the test waits until it is gone.
        Dialog.reset();
        FINISH_TASK_THREADS();
        if (QWidget* window = TasksProgressWindow()) window->close();
        QTRY_VERIFY(!TasksProgressWindow());
        // Removes every account folder, so each test starts with no servers.
        for (const auto& account : ListServers()) fs::remove_all(ServerDir(account));
        SetPlatform(nullptr);
    }
    void cleanupTestCase()
    {
        Data.Remove();
        // Clears the key file setting once the data directory is gone.
        SetSecretKeyFile("");
    }

    // The Part's new account "home": an e-mail but no name is enough; the
    // folder and its settings are made; the question is asked once.
    void newAccountIsCreatedAndTheGroupsListOffered()
    {
        Open("");
        QCOMPARE(Dialog->windowTitle(), QStringLiteral("Server properties"));
        // The defaults for a new account: port 119, limit 2500 with its box on, and a 10-second
        // time-out.
        QCOMPARE(Edit("edtPort")->text(), QStringLiteral("119"));
        QCOMPARE(Edit("edtDownloadLimit")->text(), QStringLiteral("2500"));
        QVERIFY(Child<QCheckBox>(Dialog.get(), "chkFetchLimit")->isChecked());
        QCOMPARE(Child<QSlider>(Dialog.get(), "TimeoutBar")->value(), 10);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTimeout")->text(), QStringLiteral("10 seconds"));
        // OK stays disabled until the required fields are filled.
        QVERIFY(!Button("btnOK")->isEnabled());
        FillNew(QStringLiteral("home"));
        QVERIFY(Button("btnOK")->isEnabled());
        // Answers No to the groups list question that accepting a new account asks.
        Recorder->QueueAnswer(MsgAnswer::No);
        ClickOK();

        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        QCOMPARE(Dialog->AccountName(), std::string("home"));
        // The only message shown is that question.
        QCOMPARE(Recorder->Messages().size(), size_t(1));
        const auto question = Recorder->Messages()[0];
        QCOMPARE(question.Text, std::string("Would you like to download the list of newsgroups for this server?"));
        QCOMPARE(question.Caption, std::string("Download groups list"));
        QVERIFY(question.Icon == MsgIcon::Question && question.Buttons == MsgButtons::YesNo);
        // Answering No leaves no task queue.
        QVERIFY(!CurrentTaskQueue());
        const cIniFile ini(AccountSettingsFile("home"));
        QCOMPARE(ini.ReadString("Server", "Server", ""), std::string("news.example.com"));
        QCOMPARE(ini.ReadInteger("Server", "Port", 0), 119);
        QCOMPARE(ini.ReadInteger("Server", "Timeout", 0), 10);
        QCOMPARE(ini.ReadInteger("Server", "DownloadLimit", 0), 2500);
        QVERIFY(ini.ReadBool("Server", "DownloadLimitExists", false));
        QCOMPARE(ini.ReadString("Personal", "Email", "x"), std::string("joe@example.com"));
        // The default "x" comes back only if the key is missing; an empty string shows the name
        // was written empty.
        QCOMPARE(ini.ReadString("Personal", "Name", "x"), std::string());
    }

    // Yes queues the groups list task, which fills Groups.txt; the public
    // entry returns the new name.
    void yesFetchesTheGroupsList()
    {
        // The fake server greets, expects exactly LIST, and returns two groups followed by the
        // terminating dot.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends(Greeting)
                                   .expectClient("LIST\r\n")
                                   .serverSends("215 list\r\nalt.test 2 1 y\r\ncomp.lang.c 9 1 y\r\n.\r\n"));
        const cModalAnswer<TfrmServerProperties> fill([&](TfrmServerProperties* open) {
            // Does nothing once the name is filled, so only an empty new-account dialog is filled
            // and confirmed.
            if (!open->findChild<QLineEdit*>(QStringLiteral("edtServerName"))->text().isEmpty()) return;
            open->findChild<QLineEdit*>(QStringLiteral("edtServerName"))->setText(QStringLiteral("loop"));
            open->findChild<QLineEdit*>(QStringLiteral("edtAddress"))->setText(QStringLiteral("127.0.0.1"));
            open->findChild<QLineEdit*>(QStringLiteral("edtPort"))->setText(QString::number(server.Port()));
            open->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Joe"));
            QTest::mouseClick(open->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        // The public entry shows the dialog modally and returns the name of the account it made.
        QCOMPARE(ShowServerProperties(nullptr, ""), std::string("loop"));
        QVERIFY(fill.Answered());
        // One message, the groups list question.
        QCOMPARE(Recorder->Messages().size(), size_t(1));
        // The groups task runs on a worker thread, so the test polls for up to 10 seconds. The
        // list file keeps only the group names, each ended with CRLF.
        QTRY_VERIFY_WITH_TIMEOUT(FileBytes(GroupsListFile("loop")) == "alt.test\r\ncomp.lang.c\r\n", 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!CurrentTaskQueue(), 10000);
        // An empty problem report means the client followed the script exactly.
        QCOMPARE(server.Problems(), std::string());
    }

    // The dialog keeps the default button in step with the focus. Destroyed
    // while one of its children holds the focus, the children take it along
    // as they go, which must not call back into the half-destroyed window.
    void destroyedRightAfterClosing()
    {
        MakeAccount("home");
        // Repeats the destruction with the focus on each of three different children.
        for (const char* focused : {"btnOK", "btnCancel", "edtAddress"}) {
            Open("home");
            QWidget* widget = Dialog->findChild<QWidget*>(QString::fromLatin1(focused));
            QVERIFY(widget);
            widget->setFocus();
            QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == widget, focused, 2000);
            // OK hides the dialog; a late activation from a busy window
            // system can still hand the focus to one of its children.
            Dialog->hide();
            // Activating the hidden dialog reproduces a late activation that hands the focus back
            // to a child.
            QApplication::setActiveWindow(Dialog.get());
            // Confirms the focus is inside the dialog at the moment it is destroyed.
            QVERIFY2(Dialog->isAncestorOf(QApplication::focusWidget()), focused);
            Dialog.reset();
        }
    }

    void cancelReturnsNothingAndWritesNothing()
    {
        // Snapshot of every path before the dialog opens, compared after Cancel.
        const auto before = Tree(AppPaths().DataDir);
        const cModalAnswer<TfrmServerProperties> cancel([](TfrmServerProperties* open) {
            open->findChild<QLineEdit*>(QStringLiteral("edtServerName"))->setText(QStringLiteral("home"));
            QTest::mouseClick(open->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        // Cancel makes the public entry return an empty name.
        QCOMPARE(ShowServerProperties(nullptr, ""), std::string());
        QVERIFY(cancel.Answered());
        QCOMPARE(Tree(AppPaths().DataDir), before);
    }

    // Editing: the name cannot change; the OK rule; the slider; no question.
    void editingAnAccount()
    {
        MakeAccount("home");
        Open("home");
        // An existing account's name is shown but cannot be edited.
        QVERIFY(!Edit("edtServerName")->isEnabled());
        QCOMPARE(Edit("edtServerName")->text(), QStringLiteral("home"));
        QCOMPARE(Edit("edtEmail")->text(), QStringLiteral("joe@example.com"));
        QVERIFY(Button("btnOK")->isEnabled());
        // With the e-mail cleared OK is disabled, and a name alone enables it again, so either one
        // of them is enough.
        Edit("edtEmail")->clear();
        QVERIFY(!Button("btnOK")->isEnabled());
        Edit("edtName")->setText(QStringLiteral("Joe"));
        QVERIFY(Button("btnOK")->isEnabled());
        // Address, port and download limit are each required on their own; each is restored before
        // the next is tried.
        for (const char* name : {"edtAddress", "edtPort", "edtDownloadLimit"}) {
            const QString kept = Edit(name)->text();
            Edit(name)->clear();
            QVERIFY2(!Button("btnOK")->isEnabled(), name);
            Edit(name)->setText(kept);
        }
        // The label follows the slider at once.
        Child<QSlider>(Dialog.get(), "TimeoutBar")->setValue(45);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTimeout")->text(), QStringLiteral("45 seconds"));
        ClickOK();
        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        // Editing an existing account asks no groups list question.
        QVERIFY(Recorder->Messages().empty());
        QCOMPARE(OpenServerSettings("home")->TimeoutForDialog(), 45);
        QCOMPARE(OpenServerSettings("home")->Name(), std::string("Joe"));
    }

    void tlsSwitchesOnlyTheDefaultPort()
    {
        Open("");
        auto* tls = Child<QCheckBox>(Dialog.get(), "chkUseTLS");
        QCOMPARE(tls->text(), QStringLiteral("Use TLS (NNTPS)"));
        // Turning TLS on moves the default port 119 to 563, and turning it off moves it back.
        tls->click();
        QCOMPARE(Edit("edtPort")->text(), QStringLiteral("563"));
        tls->click();
        QCOMPARE(Edit("edtPort")->text(), QStringLiteral("119"));
        // A port other than the two defaults is left alone when TLS is toggled.
        Edit("edtPort")->setText(QStringLiteral("8119"));
        tls->click();
        QCOMPARE(Edit("edtPort")->text(), QStringLiteral("8119"));
        FillNew(QStringLiteral("secure"));
        Recorder->QueueAnswer(MsgAnswer::No);
        ClickOK();
        QVERIFY(OpenServerSettings("secure")->UseTLS());
        QCOMPARE(OpenServerSettings("secure")->Port(), 8119);
    }

    // The count a series download may use: shown as stored beside its
    // label, at most 50, written back on OK; a new account offers 4.
    void connectionsAreShownAndStored()
    {
        Open("");
        auto* spin = Child<QSpinBox>(Dialog.get(), "spnConnections");
        // A new account offers 4 connections.
        QCOMPARE(spin->value(), 4);
        // Closes the new-account dialog without writing anything; Open() then replaces it.
        Dialog->reject();
        MakeAccount("many");
        QVERIFY(OpenServerSettings("many")->SetConnections(7));
        Open("many");
        spin = Child<QSpinBox>(Dialog.get(), "spnConnections");
        QCOMPARE(spin->value(), 7);
        const QWidget* label = nullptr;
        // The spin box sits in a nested layout, so each form row is checked for a field layout
        // that contains it, and that row's label is taken.
        for (QFormLayout* f : spin->parentWidget()->findChildren<QFormLayout*>())
            for (int row = 0; row < f->rowCount() && !label; ++row)
                if (auto* field = f->itemAt(row, QFormLayout::FieldRole);
                    field && field->layout() && field->layout()->indexOf(spin) >= 0)
                    label = f->itemAt(row, QFormLayout::LabelRole)->widget();
        QVERIFY(label);
        QCOMPARE(qobject_cast<const QLabel*>(label)->text(), QStringLiteral("Connections:"));
        QCOMPARE(spin->maximum(), 50);
        // 12 lies within the maximum of 50 and is written on OK.
        spin->setValue(12);
        ClickOK();
        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        QCOMPARE(OpenServerSettings("many")->Connections(), 12);
    }

    // A stored account with TLS on port 119 opens as it is stored.
    void loadingDoesNotSwitchThePort()
    {
        MakeAccount("odd");
        QVERIFY(OpenServerSettings("odd")->SetUseTLS(true));
        Open("odd");
        // Loading TLS on with port 119 keeps 119; only toggling the box switches the port.
        QCOMPARE(Edit("edtPort")->text(), QStringLiteral("119"));
        QVERIFY(Child<QCheckBox>(Dialog.get(), "chkUseTLS")->isChecked());
    }

    // The compression box shows the stored choice (on when the key is
    // missing) and writes the one the user leaves.
    void compressionIsShownAndWritten_data()
    {
        // "new" opens a new account, "missing" makes an account without the key, and any other
        // value is written to the key as it stands.
        QTest::addColumn<QString>("stored");  // "new", "missing", or the key's value
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("written");
        // Each row gives the stored state, whether the box is clicked, the state shown, and the
        // value expected in the file.
        QTest::newRow("new account") << S("new") << false << true << true;
        QTest::newRow("new account, turned off") << S("new") << true << true << false;
        QTest::newRow("key missing") << S("missing") << false << true << true;
        QTest::newRow("stored off") << S("0") << false << false << false;
        QTest::newRow("stored off, turned on") << S("0") << true << false << true;
        QTest::newRow("stored on, turned off") << S("1") << true << true << false;
    }
    void compressionIsShownAndWritten()
    {
        QFETCH(QString, stored);
        QFETCH(bool, click);
        QFETCH(bool, shown);
        QFETCH(bool, written);
        const bool isNew = stored == S("new");
        if (!isNew) MakeAccount("home");
        // Writes the raw key for the "0" and "1" cases.
        if (!isNew && stored != S("missing"))
            QVERIFY(OpenServerSettings("home")->Ini().WriteString("Server", "Compression", stored.toStdString()));
        Open(isNew ? "" : "home");
        // A new account needs its fields filled before OK is enabled.
        if (isNew) FillNew(QStringLiteral("home"));
        auto* box = Child<QCheckBox>(Dialog.get(), "chkCompression");
        QCOMPARE(box->text(), QStringLiteral("Compress the connection when the server offers it"));
        QCOMPARE(box->isChecked(), shown);
        if (click) box->click();
        // Answers the groups list question asked when a new account is accepted.
        Recorder->QueueAnswer(MsgAnswer::No);
        ClickOK();
        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        // Read with the other value as the default: the key must be there.
        QCOMPARE(cIniFile(AccountSettingsFile("home")).ReadBool("Server", "Compression", !written), written);
    }

    // Names that are not plain folder names, or taken, are refused; nothing
    // is created anywhere and the dialog stays open.
    void badAccountNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The text shared by the three names that contain a slash.
        const QString slash = QStringLiteral(" cannot be a server name: it may not hold \"/\" or \"\\\".");
        QTest::newRow("parent") << QStringLiteral("../x") << QStringLiteral("\"../x\"") + slash;
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("\"/\"") + slash;
        QTest::newRow("path") << QStringLiteral("a/b") << QStringLiteral("\"a/b\"") + slash;
        QTest::newRow("dots") << QStringLiteral("..")
                              << QStringLiteral("\"..\" cannot be a server name: it must hold more than dots.");
        QTest::newRow("control") << QStringLiteral("a\x01z")
                                 << QStringLiteral("A server name cannot hold control characters.");
        QTest::newRow("taken") << QStringLiteral("home")
                               << QStringLiteral("A server named \"home\" exists already; choose another name.");
        // Names are compared without regard to case; the message names the existing "home".
        QTest::newRow("taken in another case")
            << QStringLiteral("HOME") << QStringLiteral("A server named \"home\" exists already; choose another name.");
    }
    void badAccountNamesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        MakeAccount("home");
        // Gives home's settings file more than defaults. Its bytes are kept so the test can show a
        // refused name leaves them untouched.
        QVERIFY(OpenServerSettings("home")->SetAuthNeeded(true));
        const std::string homeBefore = FileBytes(AccountSettingsFile("home"));
        const auto before = Tree(AppPaths().DataDir);
        Open("");
        FillNew(name);
        // Skips the row when the line edit does not accept the text as typed.
        if (Edit("edtServerName")->text() != name) QSKIP("the edit does not take this text");
        // OK is enabled; the refusal comes on the click, not by disabling OK.
        QVERIFY(Button("btnOK")->isEnabled());
        ClickOK();
        // Exactly one message, with the expected text and a warning icon.
        QCOMPARE(MessageTexts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(Recorder->Messages()[0].Icon, MsgIcon::Warning);
        QVERIFY(Dialog->isVisible());
        QCOMPARE(Tree(AppPaths().DataDir), before);
        QCOMPARE(FileBytes(AccountSettingsFile("home")), homeBefore);
        // The focus returns to the name field for correction.
        QVERIFY(Edit("edtServerName")->hasFocus());
    }

    void emptyNameKeepsOKDisabled()
    {
        Open("");
        FillNew(QString());
        QVERIFY(!Button("btnOK")->isEnabled());
    }

    void portAndLimitOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("message");
        const QString port = QStringLiteral("The port must be a number from 1 to 65535.");
        // 2147483647 is the largest 32-bit signed integer; one more is refused.
        const QString limit = QStringLiteral("The download limit must be a whole number from 1 to 2147483647.");
        QTest::newRow("port 0") << S("0") << S("2500") << port;
        QTest::newRow("port 65536") << S("65536") << S("2500") << port;
        QTest::newRow("port -1") << S("-1") << S("2500") << port;
        QTest::newRow("port word") << S("nntp") << S("2500") << port;
        QTest::newRow("limit 0") << S("119") << S("0") << limit;
        QTest::newRow("limit word") << S("119") << S("many") << limit;
        QTest::newRow("limit too large") << S("119") << S("2147483648") << limit;
        // An empty message marks the row whose values, both at their maximum, must be accepted.
        QTest::newRow("both fine") << S("65535") << S("2147483647") << S("");
    }
    void portAndLimitOutOfRangeAreRefused()
    {
        QFETCH(QString, port);
        QFETCH(QString, limit);
        QFETCH(QString, message);
        Open("");
        FillNew(QStringLiteral("ranges"));
        Edit("edtPort")->setText(port);
        Edit("edtDownloadLimit")->setText(limit);
        // Needed only in the accepted row, where the groups list question is asked.
        Recorder->QueueAnswer(MsgAnswer::No);
        ClickOK();
        if (message.isEmpty()) {
            QCOMPARE(Dialog->result(), int(QDialog::Accepted));
            QCOMPARE(OpenServerSettings("ranges")->Port(), 65535);
            QCOMPARE(OpenServerSettings("ranges")->DownloadLimit(), 2147483647);
            return;
        }
        QCOMPARE(MessageTexts(), std::vector<std::string>{message.toStdString()});
        QVERIFY(Dialog->isVisible());
        // A refused value leaves no account folder.
        QVERIFY(!fs::exists(ServerDir("ranges")));
    }

    // The key file is gone: the sealed value stays as it is unless the user
    // types a new password.
    void anUnreadablePasswordIsKeptUntilOneIsTyped()
    {
        MakeAccount("locked");
        // The password is stored in sealed form; that form is kept to compare against later.
        QVERIFY(OpenServerSettings("locked")->WritePassword("old secret"));
        const std::string sealed = cIniFile(AccountSettingsFile("locked")).ReadString("Auth", "Password", "");
        // Without the key file, the stored value can no longer be read back.
        QVERIFY(fs::remove(SecretKeyFile()));

        Open("locked");
        QCOMPARE(Edit("edtPassword")->text(), QString());
        // The edit is empty, and its placeholder text tells the user a password is stored.
        QVERIFY(!Edit("edtPassword")->placeholderText().isEmpty());
        Edit("edtUserName")->setText(QStringLiteral("joe"));
        ClickOK();
        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        // Saving with the password field left empty keeps the sealed value byte for byte, while
        // other fields are still written.
        QCOMPARE(cIniFile(AccountSettingsFile("locked")).ReadString("Auth", "Password", ""), sealed);
        QCOMPARE(OpenServerSettings("locked")->UserName(), std::string("joe"));

        Open("locked");
        // Typed key by key, so the edit sees real typing; the new password is what is written and
        // read back.
        QTest::keyClicks(Edit("edtPassword"), QStringLiteral("new secret"));
        ClickOK();
        std::string password;
        QVERIFY(OpenServerSettings("locked")->ReadPassword(password));
        QCOMPARE(password, std::string("new secret"));
    }

    // The older readable form is shown and written back sealed.
    void anOlderPasswordIsSealedAtTheNextSave()
    {
        MakeAccount("old");
        // Stores the password in the older readable encoding.
        QVERIFY(OpenServerSettings("old")->Ini().WriteString("Auth", "Password", EncodeCharCodes("pw", -1)));
        Open("old");
        QCOMPARE(Edit("edtPassword")->text(), QStringLiteral("pw"));
        ClickOK();
        const std::string stored = cIniFile(AccountSettingsFile("old")).ReadString("Auth", "Password", "");
        // Saving rewrites it in sealed form, which still reads back as "pw".
        QVERIFY(stored.starts_with(SealedPrefix));
        std::string password;
        QVERIFY(OpenServerSettings("old")->ReadPassword(password));
        QCOMPARE(password, std::string("pw"));
    }

    // The Part's abbreviations: patterns offered from the subscribed groups,
    // a.b.p proposed, the order written, moving alt up writes it first.
    void abbreviationsAreOfferedAddedMovedAndWrittenInOrder()
    {
        MakeAccount("home");
        // An empty store file per group is enough for the group to count as subscribed.
        for (const char* group : {"alt.binaries.pictures.misc", "comp.lang.c"})
            std::ofstream(GroupStorePath("home", group)) << "";
        Open("home");
        auto* patterns = Child<QComboBox>(Dialog.get(), "cboPatterns");
        QStringList offered;
        for (int i = 0; i < patterns->count(); ++i) offered << patterns->itemText(i);
        // The offers are every proper prefix of the subscribed group names, sorted; the full group
        // names are not offered.
        QCOMPARE(offered, L({"alt", "alt.binaries", "alt.binaries.pictures", "comp", "comp.lang"}));
        // Add stays disabled until a pattern is chosen.
        QVERIFY(!Button("btnAddShorternedName")->isEnabled());
        patterns->setCurrentIndex(2);
        // The proposal takes the first letter of each dotted part.
        QCOMPARE(Edit("edtShorternedName")->text(), QStringLiteral("a.b.p"));
        QVERIFY(Button("btnAddShorternedName")->isEnabled());

        AddAbbreviation(QStringLiteral("alt.binaries"), QStringLiteral("a.b"));
        AddAbbreviation(QStringLiteral("alt"), QStringLiteral("a"));
        AddAbbreviation(QStringLiteral("comp"), QStringLiteral("c"));
        // Rows are listed in the order they were added.
        QCOMPARE(Rows(), L({"alt.binaries=a.b", "alt=a", "comp=c"}));
        List()->setCurrentItem(List()->topLevelItem(1));
        QTest::mouseClick(Child<QToolButton>(Dialog.get(), "btnMoveUp"), Qt::LeftButton);
        QCOMPARE(Rows(), L({"alt=a", "alt.binaries=a.b", "comp=c"}));
        QCOMPARE(List()->currentItem()->text(0), QStringLiteral("alt"));
        // Moving up the first row changes nothing.
        QTest::mouseClick(Child<QToolButton>(Dialog.get(), "btnMoveUp"), Qt::LeftButton);  // first already
        QCOMPARE(Rows(), L({"alt=a", "alt.binaries=a.b", "comp=c"}));
        // Down moves the current row itself, not just the selection: "alt" goes from first to
        // last, and the third press at the end changes nothing.
        QTest::keyClick(List(), Qt::Key_Down);
        QTest::keyClick(List(), Qt::Key_Down);
        QTest::keyClick(List(), Qt::Key_Down);  // last already
        QCOMPARE(Rows(), L({"alt.binaries=a.b", "comp=c", "alt=a"}));
        // Up moves "alt" back above "comp".
        QTest::keyClick(List(), Qt::Key_Up);
        QCOMPARE(Rows(), L({"alt.binaries=a.b", "alt=a", "comp=c"}));
        QTest::mouseClick(Child<QToolButton>(Dialog.get(), "btnMoveDown"), Qt::LeftButton);
        // The moved row stays current after the button click.
        QCOMPARE(List()->currentItem()->text(0), QStringLiteral("alt"));
        // A double click deletes the row under the mouse.
        Child<QTabWidget>(Dialog.get(), "PageControl")->setCurrentIndex(1);
        const QRect cell = List()->visualItemRect(List()->topLevelItem(0));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
        // The double click removed "alt.binaries", the first row.
        QCOMPARE(Rows(), L({"comp=c", "alt=a"}));

        ClickOK();
        // The settings keep the rows in list order.
        QCOMPARE(OpenServerSettings("home")->Abbreviations(), (cAbbreviations{{"comp", "c"}, {"alt", "a"}}));
    }

    // In the pattern inputs Enter adds a row and Escape does not cancel;
    // elsewhere OK and Cancel are themselves again.
    void enterAddsARowWhileAPatternInputHasTheFocus()
    {
        MakeAccount("home");
        Open("home");
        Child<QTabWidget>(Dialog.get(), "PageControl")->setCurrentIndex(1);
        auto* patterns = Child<QComboBox>(Dialog.get(), "cboPatterns");
        patterns->setFocus();
        QTRY_VERIFY(patterns->hasFocus());
        // While a pattern input has the focus, OK is not the default button, so Enter goes to
        // adding a row.
        QVERIFY(!Button("btnOK")->isDefault());
        QTest::keyClicks(patterns, QStringLiteral("alt.test"));
        // Typing a pattern fills in its proposed short form.
        QCOMPARE(Edit("edtShorternedName")->text(), QStringLiteral("a.t"));
        QTest::keyClick(patterns, Qt::Key_Return);
        QCOMPARE(Rows(), L({"alt.test=a.t"}));
        Edit("edtShorternedName")->setFocus();
        QTRY_VERIFY(Edit("edtShorternedName")->hasFocus());
        Edit("edtShorternedName")->setText(QStringLiteral("x"));
        // Escape in the short-form edit does not cancel the dialog.
        QTest::keyClick(Edit("edtShorternedName"), Qt::Key_Escape);
        QVERIFY(Dialog->isVisible());
        // Setting the pattern proposes "c", which replaces the "x" typed before, as the rows below
        // show.
        patterns->setEditText(QStringLiteral("comp"));
        QTest::keyClick(Edit("edtShorternedName"), Qt::Key_Enter);
        QCOMPARE(Rows(), L({"alt.test=a.t", "comp=c"}));
        QVERIFY(Dialog->isVisible());
        QVERIFY(Recorder->Messages().empty());  // each Enter added once

        List()->setFocus();
        QTRY_VERIFY(List()->hasFocus());
        // With the list focused, OK is the default again and Escape cancels.
        QVERIFY(Button("btnOK")->isDefault());
        QTest::keyClick(List(), Qt::Key_Escape);
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(!Dialog->isVisible());
        // Cancelling writes none of the rows added.
        QVERIFY(OpenServerSettings("home")->Abbreviations().empty());
    }

    void badPatternsAreRefused_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        QTest::newRow("equals") << S("=") << S("A pattern cannot hold \"=\".");
        QTest::newRow("leading blank") << S(" alt") << S("A pattern cannot begin or end with a blank.");
        QTest::newRow("trailing blank") << S("alt ") << S("A pattern cannot begin or end with a blank.");
        QTest::newRow("comment") << S(";alt") << S("A pattern cannot begin with \"[\", \";\" or \"#\", nor hold a line break.");
        // Duplicates are found without regard to case, and the message names the stored pattern.
        QTest::newRow("case duplicate") << S("ALT.Binaries") << S("The pattern \"alt.binaries\" is in the list already.");
        QTest::newRow("duplicate") << S("alt.binaries") << S("The pattern \"alt.binaries\" is in the list already.");
    }
    void badPatternsAreRefused()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        MakeAccount("home");
        // A stored row against which the duplicate cases are tested.
        QVERIFY(OpenServerSettings("home")->WriteAbbreviations({{"alt.binaries", "a.b"}}));
        Open("home");
        AddAbbreviation(pattern, QStringLiteral("x"));
        QCOMPARE(MessageTexts(), std::vector<std::string>{message.toStdString()});
        // A refused pattern adds no row.
        QCOMPARE(Rows(), L({"alt.binaries=a.b"}));
    }

    void columnWidthsAreKept()
    {
        Open("");
        List()->setColumnWidth(0, 211);
        // The width is written when the dialog closes, even by Cancel.
        Dialog->reject();
        QCOMPARE(OptionsFile()->ReadInteger("ServerPropertiesWindow.AbbreviationsList", "Column0_Width", 0), 211);
        Open("");
        // A new dialog restores the stored width.
        QCOMPARE(List()->columnWidth(0), 211);
    }

    // The test runs beside the window: the button is disabled meanwhile and
    // the outcome is shown in the layer's words.
    void testConnectionAgainstAGoodServer()
    {
        // The server expects user and then password, replying 381 and then 281.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends(Greeting)
                                   .expectClient("AUTHINFO USER ann\r\n")
                                   .serverSends("381 more\r\n")
                                   .expectClient("AUTHINFO PASS secret\r\n")
                                   .serverSends("281 ok\r\n"));
        Open("");
        StartTest(server.Port(), true);
        // The button is disabled at once, so the test runs while the window stays responsive.
        QVERIFY(!Button("btnTestConnection")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Button("btnTestConnection")->isEnabled(), 10000);
        // The result label gives the greeting and the capabilities found, using the port the fake
        // server chose.
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTestResult")->text(),
                 QStringLiteral("Connected to 127.0.0.1 port %1 and logged in as \"ann\".\n"
                                "The server says: 200 news.example ready\n"
                                "Negotiated with 127.0.0.1: no capabilities listed, XOVER.")
                     .arg(server.Port()));
        QCOMPARE(server.Problems(), std::string());
    }

    void testConnectionAgainstARefusingServer()
    {
        // The server refuses in its greeting.
        cFakeNntpServer server(cNntpScript().serverSends("502 no permission\r\n"));
        Open("");
        StartTest(server.Port(), false);
        QTRY_VERIFY_WITH_TIMEOUT(Button("btnTestConnection")->isEnabled(), 10000);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTestResult")->text(),
                 QStringLiteral("Could not connect to 127.0.0.1 port %1.\n502 no permission (1)").arg(server.Port()));
        QCOMPARE(server.Problems(), std::string());
    }

    // The window keeps working while the server says nothing; the slider's
    // time-out (10 seconds at least) ends the wait.
    void testConnectionAgainstAServerThatNeverAnswers()
    {
        // The stall lasts longer than any time-out this test sets.
        cFakeNntpServer server(cNntpScript().stall(30000));
        Open("");
        StartTest(server.Port(), false);
        QTest::qWait(300);
        // After 300 ms the test is still running and the label says so.
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTestResult")->text(), QStringLiteral("Testing the connection..."));
        // Moving the slider during the test still updates its label, showing the window keeps
        // handling input.
        Child<QSlider>(Dialog.get(), "TimeoutBar")->setValue(11);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTimeout")->text(), QStringLiteral("11 seconds"));
        // Waits longer than the 11-second time-out so the failure can arrive.
        QTRY_VERIFY_WITH_TIMEOUT(Button("btnTestConnection")->isEnabled(), 20000);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTestResult")->text(),
                 QStringLiteral("Could not connect to 127.0.0.1 port %1.\n"
                                "A timeout has occured while reading from socket. (0)").arg(server.Port()));
        server.Problems();
    }

    void testConnectionNeedsAnAddressAndAPort()
    {
        Open("");
        // With no address, no connection is tried and the label asks for one.
        QTest::mouseClick(Button("btnTestConnection"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTestResult")->text(),
                 QStringLiteral("Type the server's address first."));
        Edit("edtAddress")->setText(QStringLiteral("127.0.0.1"));
        Edit("edtPort")->setText(QStringLiteral("0"));
        QTest::mouseClick(Button("btnTestConnection"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>(Dialog.get(), "lblTestResult")->text(),
                 QStringLiteral("The port must be a number from 1 to 65535."));
        // A refused start leaves the button enabled.
        QVERIFY(Button("btnTestConnection")->isEnabled());
    }
};

QTEST_MAIN(ServerPropertiesTest)
#include "serverproperties_test.moc"
