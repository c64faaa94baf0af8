// Saving the article into "Draft" or "Unsent" and sending it: the record is
// filled by FillComposedMessage, as tidora-cli post fills its own, so both
// send the same bytes for the same text.

#include "compose/unitCompose.h"

#include "config/unitOptionKeys.h"
#include "model/unitNewsUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitTask_PostMessage.h"
#include "uikit/unitQtStrings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

#include <stdexcept>

namespace {

cComposeHost* Host = nullptr;

}  // namespace

void SetComposeHost(cComposeHost* host) { Host = host; }

cComposedFields TfrmCompose::Fields() const
{
    cComposedFields fields;
    fields.Account = Utf8Bytes(cboServer->currentData().toString());
    fields.From = Utf8Bytes(edtIdentity->text());
    fields.Subject = Utf8Bytes(edtSubject->text());
    fields.Newsgroups = Utf8Bytes(edtNewsgroups->text());
    fields.References = References;
    fields.Body = Utf8Bytes(memMsg->toPlainText());
    for (const QString& path : AttachmentPaths) fields.Attachments.push_back(PathBytes(path));
    return fields;
}

bool TfrmCompose::CheckFields()
{
    if (!edtIdentity->text().isEmpty() && !edtNewsgroups->text().trimmed().isEmpty()) return true;
    Platform().ShowMessage("Both the newsgroups and identity fields must be filled out!", "Missing fields",
                           MsgIcon::Warning, MsgButtons::OK);
    return false;
}

bool TfrmCompose::SaveMessage(const std::string& folderPath, bool post)
{
    if (!CheckFields()) return false;
    try {
        if (post && OptionKeys::SpellCheckBeforeSend.Read()) PerformSpellCheck(false);
        if (OptionKeys::AutoWrapMessage.Read()) WrapLines();
        if (!StoreArticle(Stored ? FolderPath : folderPath)) return false;
        memMsg->document()->setModified(false);
        if (post) QueuePost();
        return true;
    } catch (const std::exception& e) {
        Platform().ShowMessage(FailureReport("TfrmCompose.SaveMessage", e.what()), ProgramName,
                               MsgIcon::Error, MsgButtons::OK);
        return false;
    }
}

// The first save adds a new record and the window holds it from then on;
// a record whose add failed is let go with its handle. Later saves rewrite
// the record in its store.
bool TfrmCompose::StoreArticle(const std::string& folderPath)
{
    const bool adding = !Stored;
    cMessageRef record = adding ? cMessageRef::Adopt(NewMessage(true)) : Msg;
    cStoreEditHold hold = adding ? cStoreEditHold(folderPath) : cStoreEditHold();
    FillComposedMessage(*record, Fields());
    cMailboxHandle store;
    if (!GetMailboxForFile(folderPath, store)) return false;  // the registry told the user
    const bool stored = adding ? store->AddMessage(record.get()) : store->ModifyMessage(record.get());
    DereferenceMailbox(store);
    if (!stored) return false;  // the store told the user
    if (adding) {
        Msg = record;
        FolderPath = folderPath;
        StoreHold = std::move(hold);
        Stored = true;
    }
    if (Host) Host->ComposedMessageStored(Msg.get(), FolderPath, adding);
    return true;
}

// The post task takes a record of its own: the window's record is also
// the message list's, whose viewer may replace its lists on this thread
// while the task reads them on its own.
void TfrmCompose::QueuePost()
{
    auto task = std::make_shared<cTask_PostMessage>();
    task->SetTaskInfo(Msg->ServerName, Msg->Newsgroups, true);
    task->SetMessage(Msg.get(), FolderPath);
    task->AddToQueue();
}

void TfrmCompose::SaveAndClose(const std::string& folderPath, bool post)
{
    if (SaveMessage(folderPath, post)) close();
}
