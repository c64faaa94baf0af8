#pragma once
// The set-up of the compose window tests: a fresh data directory with its
// options file and the three local folders, the recording platform (every
// message box recorded and answered from its queue), and one account "srv"
// whose identity is Ann <ann@example.org>.

#include "support/QtRecordingPlatform.h"
#include "support/StoredRecords.h"
#include "support/TestAccounts.h"
#include "support/TestDataDir.h"
#include "support/UiTaskWait.h"
#include "compose/unitCompose.h"
#include "config/unitOptionKeys.h"
#include "store/unitMailbox.h"
#include "tasks/unitTask_PostMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace composetest {

inline QString Text(const char* s) { return QString::fromUtf8(s); }

class cComposeEnv {
public:
    void Init(int port = 0)
    {
        Platform = std::make_unique<cQtRecordingPlatform>();
        SetPlatform(Platform.get());
        QVERIFY(Data.Create());
        for (const char* folder : {"Draft", "Unsent", "Sent"})
            QVERIFY(cMailbox::CreateEmptyMailbox(LocalFolderPath(folder)));
        AddAccount("srv", port);
    }
    void AddAccount(const std::string& account, int port)
    {
        AddTestAccount(account, port);
        auto settings = OpenServerSettings(account);
        settings->SetName("Ann");
        settings->SetEmail("ann@example.org");
    }
    void Cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TfrmCompose*>(w)) {
                window->Editor()->document()->setModified(false);
                window->close();
            }
        QTest::qWait(0);
        FINISH_TASK_THREADS();
        Data.Remove();
        SetPlatform(nullptr);
        Platform.reset();
    }

    static QLineEdit* Field(TfrmCompose* window, const char* name)
    {
        auto* field = window->findChild<QLineEdit*>(Text(name));
        if (!field) qFatal("no field %s", name);
        return field;
    }
    static QAction* Action(TfrmCompose* window, const char* name)
    {
        auto* action = window->findChild<QAction*>(Text(name));
        if (!action) qFatal("no action %s", name);
        return action;
    }
    // Fills the fields as a user types them.
    static void Type(TfrmCompose* window, const char* subject, const char* groups, const char* body)
    {
        Field(window, "edtSubject")->setText(Text(subject));
        Field(window, "edtNewsgroups")->setText(Text(groups));
        window->Editor()->setFocus();
        window->Editor()->moveCursor(QTextCursor::End);
        window->Editor()->insertPlainText(Text(body));
    }

    cTestDataDir Data;
    std::unique_ptr<cQtRecordingPlatform> Platform;
};

// A stored record as read back from its folder, with its lists.
inline cMessageRef StoredArticle(const std::string& path, size_t index = 0)
{
    cMessageList records = StoredRecords(path);
    if (records.size() <= index) qFatal("no record %zu in %s", index, path.c_str());
    cMessageRef msg = records[index];
    cMailboxHandle store;
    if (!GetMailboxForFile(path, store) || !store->GetFullMessage(msg.get())) qFatal("cannot read %s", path.c_str());
    DereferenceMailbox(store);
    return msg;
}

}  // namespace composetest
