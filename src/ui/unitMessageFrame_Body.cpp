#include "ui/unitMessageFrame.h"

#include "decode/unitBodyPresentation.h"
#include "model/unitAppPaths.h"
#include "model/unitLinks.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "ui/unitMessageFrame_Internal.h"
#include "ui/unitPrintMessage.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitFileDialogs.h"
#include "uikit/unitOpenFile.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"
#include "windows/unitMessageProperties.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

using MessageFrame::Text;

namespace {

// The existing file that a name from an article (an image source, an
// attachment entry) gives in the downloads folder; empty when there is none
// or when the name would lead out of the folder ("..", another absolute
// path, a link pointing elsewhere).
QString DownloadsFile(const QString& name)
{
    if (name.isEmpty()) return {};
    const QString folder = QDir(PathText(AppPaths().DownloadsDir)).canonicalPath();
    if (folder.isEmpty()) return {};
    const QFileInfo file(QDir::isAbsolutePath(name) ? name : folder + QLatin1Char('/') + name);
    const QString path = file.canonicalFilePath();
    if (path.isEmpty() || !file.isFile() || !path.startsWith(folder + QLatin1Char('/'))) return {};
    return path;
}

} // namespace

// The body's document: every resource it asks for goes through the frame,
// which hands over images from the downloads folder and nothing else. (A
// plain document would read files named by the article itself.)
class TfraMessageFrame::cBodyDocument : public QTextDocument {
public:
    cBodyDocument(TfraMessageFrame* frame, QObject* parent) : QTextDocument(parent), Frame(frame) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource) return {};
        const QByteArray image = Frame->MsgViewerImageRequest(name.toString());
        if (image.isEmpty()) return {};
        return image;
    }

private:
    TfraMessageFrame* Frame;
};

// The body viewer: keys and the pop-up go to the frame.
class TfraMessageFrame::cBodyBrowser : public QTextBrowser {
public:
    explicit cBodyBrowser(TfraMessageFrame* frame) : QTextBrowser(frame), Frame(frame)
    {
        setDocument(new cBodyDocument(frame, this));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!Frame->MsgViewerKeyDown(event)) QTextBrowser::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override { Frame->popBody->exec(event->globalPos()); }

private:
    TfraMessageFrame* Frame;
};

void TfraMessageFrame::CreateBodyViewer()
{
    MsgViewer = new cBodyBrowser(this);
    MsgViewer->setObjectName(Text("MsgViewer"));
    MsgViewer->setFrameShape(QFrame::NoFrame);
    MsgViewer->setOpenLinks(false);
    MsgViewer->setOpenExternalLinks(false);
    MsgViewer->document()->setUndoRedoEnabled(false);
    MsgViewer->document()->setDocumentMargin(8);
    FLoadTimer = new QTimer(this);
    FLoadTimer->setInterval(0);
    connect(FLoadTimer, &QTimer::timeout, this, &TfraMessageFrame::AppendNextPiece);
    connect(MsgViewer, &QTextBrowser::anchorClicked, this, &TfraMessageFrame::MsgViewerHotSpotClick);
}

// The record is shown as it is stored: wrapping and conversion work on a
// copy, so the shared record never changes by being looked at.
void TfraMessageFrame::ShowBody(const cMessage* message)
{
    StopLoading();
    cPresentedBody body = PresentBody(*message, BodyPresentationOptionsFromFile());
    if (!body.IsHtml) {
        MsgViewer->setPlainText(DisplayText(body.Pieces.front()));
        return;
    }
    FPendingPieces = std::move(body.Pieces);
    MsgViewer->setHtml(NextPiece());
    if (Loading()) FLoadTimer->start();
    else StopLoading();
}

QString TfraMessageFrame::NextPiece()
{
    QString text = DisplayText(FPendingPieces[FNextPiece++]);
    // The same character with much less for the HTML reader to do.
    text.replace(QStringLiteral("&nbsp;"), QString(QChar(0xA0)));
    return text;
}

// The first piece shows at once; each later one is a paragraph of its own
// (which the viewer lays out lazily), in place of the line break that ended
// the piece before, so a long article never holds the window up.
void TfraMessageFrame::AppendNextPiece()
{
    QTextCursor cursor(MsgViewer->document());
    cursor.movePosition(QTextCursor::End);
    // One edit, so the viewer lays the new paragraph out once.
    cursor.beginEditBlock();
    if (MsgViewer->document()->characterAt(cursor.position() - 1) == QChar(QChar::LineSeparator))
        cursor.deletePreviousChar();
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertHtml(NextPiece());
    cursor.endEditBlock();
    if (!Loading()) StopLoading();
}

void TfraMessageFrame::StopLoading()
{
    FLoadTimer->stop();
    FPendingPieces.clear();
    FNextPiece = 0;
}

void TfraMessageFrame::PrintShownMessage()
{
    if (FMessage) PrintMessage(*FMessage, this);
}

void TfraMessageFrame::SaveMessageToDisk()
{
    if (!FMessage) return;
    cFileQuestion question;
    question.Caption = Text("Save message");
    question.NameFilters = {Text("Text files (*.txt)"), Text("All files (*.*)")};
    question.DefaultSuffix = Text("txt");
    question.SuggestedName = DisplayText(SanitizeFileName(FMessage->Subject));
    const QString path = AskFileName(this, question);
    if (path.isEmpty() || !FMessage) return;
    std::string error;
    if (!SaveMessageToFile(FMessage.get(), PathBytes(path), &error))
        ShowFailure("TfraMessageFrame.SaveMessageToDisk", error);
}

void TfraMessageFrame::CopyToClipboard()
{
    MsgViewer->copy();
}

void TfraMessageFrame::ScrollBy(int amount)
{
    QScrollBar* bar = MsgViewer->verticalScrollBar();
    bar->setValue(bar->value() + amount);
}

// Links never navigate inside the viewer. Only web, mail and news addresses
// go to the system: a "file:" or program link in an article must not start
// anything.
void TfraMessageFrame::MsgViewerHotSpotClick(const QUrl& link)
{
    const std::string target = SafeLinkTarget(Utf8Bytes(link.toString(QUrl::FullyEncoded)));
    if (!target.empty()) OpenLinkReported(target);
}

QByteArray TfraMessageFrame::MsgViewerImageRequest(const QString& source)
{
    QString path = DownloadsFile(source);
    std::string name;
    if (path.isEmpty() && FMessage && FindAttachmentByTag(FMessage.get(), Utf8Bytes(source), name))
        path = DownloadsFile(PathText(name));
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    FImageBuffer = file.readAll();
    return FImageBuffer;
}

bool TfraMessageFrame::MsgViewerKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_C || event->modifiers() != Qt::ControlModifier) return false;
    if (MsgViewer->textCursor().hasSelection()) CopyToClipboard();
    return true;
}

void TfraMessageFrame::popBodyPopup()
{
    const bool selection = FShown && MsgViewer->textCursor().hasSelection();
    for (QAction* action : popBody->actions()) action->setEnabled(FShown);
    popBody_CopyToClipboard->setEnabled(selection);
    popBody_LaunchAsLink->setEnabled(selection);
}

void TfraMessageFrame::popBody_LaunchAsLinkClick()
{
    const std::string target = SafeLinkTarget(Utf8Bytes(MsgViewer->textCursor().selectedText()));
    if (!target.empty()) OpenLinkReported(target);
}

void TfraMessageFrame::popBody_PropertiesClick()
{
    if (FMessage) ShowMessageProperties(*FMessage, this);
}
