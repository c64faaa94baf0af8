// Opening compose windows: a new article, a reply or forward with its
// prefix, groups and quoted text, and a stored article continued.

#include "compose/unitCompose.h"

#include "config/unitComposedArticle.h"
#include "config/unitOptionKeys.h"
#include "config/unitOutgoingSettings.h"
#include "decode/unitTextToHTML.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "tasks/unitTaskListeners.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

namespace {

// Null after telling the user that there is no server to write for.
TfrmCompose* CreateComposeWindow()
{
    auto* window = new TfrmCompose;
    if (window->HasServers()) return window;
    Platform().ShowMessage("You must configure a news server first!", ProgramName, MsgIcon::Warning,
                           MsgButtons::OK);
    delete window;
    return nullptr;
}

QString EditorText(const cStringList& lines)
{
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += QLatin1Char('\n');
        text += DisplayText(lines[i]);
    }
    return text;
}

}  // namespace

TfrmCompose* OpenComposeWindow(eComposeMode mode, cMessage* source)
{
    TfrmCompose* window = CreateComposeWindow();
    if (!window) return nullptr;
    const bool answering = mode != cmNew && source;
    if (answering) window->SetUpReplyOrForward(mode, *source);
    else window->SetUpNewArticle();
    window->ServerChanged();
    if (OptionKeys::InsertSignature.Read()) window->InsertSignatureText();
    window->memMsg->document()->setModified(false);
    window->show();
    if (answering) window->memMsg->setFocus();
    else window->edtSubject->setFocus();
    return window;
}

TfrmCompose* ContinueEditing(cMessage* msg, const std::string& folderPath)
{
    TfrmCompose* window = CreateComposeWindow();
    if (!window) return nullptr;
    window->SetUpContinued(msg, folderPath);
    window->show();
    window->memMsg->setFocus();
    return window;
}

void TfrmCompose::SetUpNewArticle()
{
    const cMainWindowListener* main = MainWindowListener();
    SelectServer(main ? main->SelectedServer() : std::string());
    edtNewsgroups->setText(main ? DisplayText(main->SelectedGroup()) : QString());
}

void TfrmCompose::SetUpReplyOrForward(eComposeMode mode, cMessage& source)
{
    References = source.ThreadPath;
    const std::string prefix = mode == cmReply ? ReplyPrefixForCompose() : ForwardPrefixForCompose();
    edtSubject->setText(DisplayText(PrefixedSubject(source.Subject, prefix)));
    if (OptionKeys::InsertQuotedArticle.Read()) QuoteArticle(source);
    edtNewsgroups->setText(DisplayText(ReplyNewsgroups(source)));
    SelectServer(source.ServerName);
}

// The attribution, a line holding the quote prefix, the quoted body up to
// its signature, then an empty line with the caret on it. The body is
// wrapped first when automatic wrapping is on.
void TfrmCompose::QuoteArticle(const cMessage& source)
{
    cStringList body = source.HasLists() ? *source.Body : cStringList{};
    if (OptionKeys::AutoWrapMessage.Read()) body = ::WrapLines(body, OptionKeys::WrapColumnSize.Read());
    for (const std::string& line : QuoteArticleLines(body, BuildAttribution(source), QuotePrefixForCompose()))
        memMsg->append(DisplayText(line));
    memMsg->ensureCursorVisible();
    memMsg->moveCursor(QTextCursor::End);
}

// The identity is the stored one, not the server's of today.
void TfrmCompose::SetUpContinued(cMessage* msg, const std::string& folderPath)
{
    Stored = true;
    FolderPath = folderPath;
    Msg = cMessageRef::Share(msg);
    StoreHold = cStoreEditHold(folderPath);
    References = msg->References;
    SelectServer(msg->ServerName);
    // The text first: setting it clears the modified mark, which the
    // subject and the attachments then set.
    memMsg->setPlainText(msg->HasLists() ? EditorText(*msg->Body) : QString());
    edtIdentity->setText(DisplayText(msg->From));
    edtSubject->setText(DisplayText(msg->Subject));
    edtNewsgroups->setText(DisplayText(msg->Newsgroups));
    if (msg->HasLists())
        for (const std::string& path : *msg->Attachments) AddAttachmentFile(PathText(path));
}
