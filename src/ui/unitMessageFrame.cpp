#include "ui/unitMessageFrame.h"

#include "config/unitOptionKeys.h"
#include "decode/unitTextToHTML.h"
#include "model/unitAppPaths.h"
#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "ui/unitDisplayText.h"
#include "ui/unitIcons.h"
#include "ui/unitPrintMessage.h"
#include "ui/unitUiState.h"
#include "windows/unitMessageProperties.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int MinAttachPaneHeight = 46;
// A converted body goes to the viewer in pieces of about this size: the
// first screen shows at once and the rest follows between events, so a
// long article never holds the window up.
constexpr size_t HtmlChunkBytes = 64 * 1024;
const char* const FrameSection = "MsgViewerFrame";
const char* const AttachPaneHeightKey = "AttachPaneHeight";

QString Text(const char* s) { return QString::fromUtf8(s); }
std::string Std(const QString& s) { return s.toUtf8().toStdString(); }
// File system names: the bytes of the path as the system takes them.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Stored colours hold red in the lowest byte; values with the top bit set
// name a system colour, of which only those we use are mapped.
QColor StoredColour(int32_t value, const QPalette& palette)
{
    if (value < 0) {
        switch (value & 0xFF) {
        case 8: return palette.color(QPalette::Text);
        case 15: return palette.color(QPalette::Button);
        default: return palette.color(QPalette::Base);
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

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

// Copies in one piece: the target is either replaced whole or left as it was.
bool CopyFileReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// The lines joined by line feeds, as one text for the viewer.
QString JoinedText(const cStringList& lines)
{
    std::string text;
    text.reserve(ListTextLength(lines));
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return DisplayText(text);
}

// Follows the colour tags of a converted line: those still open after it
// are reopened at the start of the next piece and closed at the end of this
// one, so every piece is whole HTML in the right colours.
void TrackFontTags(const std::string& line, std::vector<std::string>& open)
{
    for (size_t pos = line.find('<'); pos != std::string::npos; pos = line.find('<', pos + 1)) {
        if (line.compare(pos, 5, "<font") == 0) {
            const size_t end = line.find('>', pos);
            if (end == std::string::npos) return;
            open.push_back(line.substr(pos, end - pos + 1));
        } else if (line.compare(pos, 7, "</font>") == 0 && !open.empty()) {
            open.pop_back();
        }
    }
}

QString FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return DisplayText(slash == std::string::npos ? path : path.substr(slash + 1));
}

}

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

TfraMessageFrame::TfraMessageFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(Text("fraMessageFrame"));
    resize(494, 350);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateHeaderStrip();
    layout->addWidget(TopLine);
    layout->addWidget(pnlHeaders);

    AttachPaneSplitter = new QSplitter(Qt::Vertical, this);
    AttachPaneSplitter->setObjectName(Text("AttachPaneSplitter"));
    AttachPaneSplitter->setHandleWidth(2);
    AttachPaneSplitter->setChildrenCollapsible(false);
    MsgViewer = new cBodyBrowser(this);
    MsgViewer->setObjectName(Text("MsgViewer"));
    MsgViewer->setFrameShape(QFrame::NoFrame);
    MsgViewer->setOpenLinks(false);
    MsgViewer->setOpenExternalLinks(false);
    MsgViewer->document()->setUndoRedoEnabled(false);
    MsgViewer->document()->setDocumentMargin(8);
    FLoadTimer = new QTimer(this);
    FLoadTimer->setInterval(0);
    connect(FLoadTimer, &QTimer::timeout, this, &TfraMessageFrame::AppendNextHtmlChunk);
    connect(MsgViewer, &QTextBrowser::anchorClicked, this, &TfraMessageFrame::MsgViewerHotSpotClick);
    AttachPaneSplitter->addWidget(MsgViewer);
    CreateAttachmentsStrip();
    AttachPaneSplitter->addWidget(pnlAttachments);
    AttachPaneSplitter->setStretchFactor(0, 1);
    AttachPaneSplitter->setStretchFactor(1, 0);
    connect(AttachPaneSplitter, &QSplitter::splitterMoved, this,
            [this] { FAttachPaneHeight = pnlAttachments->height(); });
    layout->addWidget(AttachPaneSplitter, 1);

    CreateMenus();
    ClearView(false);
}

TfraMessageFrame::~TfraMessageFrame() = default;

void TfraMessageFrame::CreateHeaderStrip()
{
    TopLine = new QFrame(this);
    TopLine->setObjectName(Text("TopLine"));
    TopLine->setFrameShape(QFrame::HLine);
    TopLine->setFrameShadow(QFrame::Sunken);
    TopLine->hide();

    pnlHeaders = new QFrame(this);
    pnlHeaders->setObjectName(Text("pnlHeaders"));
    pnlHeaders->setFixedHeight(56);
    pnlHeaders->setAutoFillBackground(true);
    // The bottom edge of the strip is its bevel line.
    pnlHeaders->setFrameShape(QFrame::StyledPanel);
    pnlHeaders->setFrameShadow(QFrame::Plain);
    auto* grid = new QGridLayout(pnlHeaders);
    grid->setContentsMargins(6, 2, 6, 3);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(0);

    lblSubject = new QLabel(pnlHeaders);
    lblSubject->setObjectName(Text("lblSubject"));
    QFont subjectFont = lblSubject->font();
    subjectFont.setPointSize(subjectFont.pointSize() + 2);
    subjectFont.setBold(true);
    lblSubject->setFont(subjectFont);
    lblSubject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblSubject->setTextFormat(Qt::PlainText);
    grid->addWidget(lblSubject, 0, 0, 1, 3);

    auto* Image1 = new QLabel(pnlHeaders);
    Image1->setPixmap(ImageIcon(imgRead).pixmap(32, 32));
    Image1->setFixedSize(32, 32);
    grid->addWidget(Image1, 1, 0, 2, 1, Qt::AlignTop);

    auto caption = [this](const char* text) {
        auto* label = new QLabel(Text(text), pnlHeaders);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(32);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    };
    grid->addWidget(caption("From:"), 1, 1);
    grid->addWidget(caption("Date:"), 2, 1);

    lblFrom = new QLabel(pnlHeaders);
    lblFrom->setObjectName(Text("lblFrom"));
    lblFrom->setTextFormat(Qt::PlainText);
    lblFrom->setCursor(Qt::PointingHandCursor);
    lblFrom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont link = lblFrom->font();
    link.setUnderline(true);
    lblFrom->setFont(link);
    lblFrom->installEventFilter(this);
    grid->addWidget(lblFrom, 1, 2);

    lblDateTime = new QLabel(pnlHeaders);
    lblDateTime->setObjectName(Text("lblDateTime"));
    lblDateTime->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(lblDateTime, 2, 2);
    grid->setColumnStretch(2, 1);
}

void TfraMessageFrame::CreateAttachmentsStrip()
{
    pnlAttachments = new QFrame(this);
    pnlAttachments->setObjectName(Text("pnlAttachments"));
    pnlAttachments->setMinimumHeight(MinAttachPaneHeight);
    auto* layout = new QVBoxLayout(pnlAttachments);
    layout->setContentsMargins(2, 2, 2, 2);
    lstAttachments = new QListWidget(pnlAttachments);
    lstAttachments->setObjectName(Text("lstAttachments"));
    // Small icons laid out in rows, as a small-icon list view shows them.
    lstAttachments->setViewMode(QListView::ListMode);
    lstAttachments->setFlow(QListView::LeftToRight);
    lstAttachments->setWrapping(true);
    lstAttachments->setResizeMode(QListView::Adjust);
    lstAttachments->setIconSize(QSize(16, 16));
    lstAttachments->setSpacing(2);
    lstAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstAttachments, &QListWidget::customContextMenuRequested, this,
            &TfraMessageFrame::lstAttachmentsMouseDown);
    connect(lstAttachments, &QListWidget::itemDoubleClicked, this,
            [this] { popAttachments_OpenClick(); });
    layout->addWidget(lstAttachments);
    pnlAttachments->hide();
}

void TfraMessageFrame::CreateMenus()
{
    popBody = new QMenu(this);
    popBody->setObjectName(Text("popBody"));
    auto item = [this](const char* name, const char* caption, eCommandIcon icon, auto handler) {
        QAction* action = popBody->addAction(CommandIcon(icon), Text(caption), this, handler);
        action->setObjectName(Text(name));
        return action;
    };
    popBody_CopyToClipboard = item("popBody_CopyToClipboard", "&Copy to clipboard", ciCopy,
                                   &TfraMessageFrame::CopyToClipboard);
    popBody_LaunchAsLink = item("popBody_LaunchAsLink", "&Launch as hyperlink", ciLaunch,
                                &TfraMessageFrame::popBody_LaunchAsLinkClick);
    item("popBody_Save", "&Save to disk...", ciSave, &TfraMessageFrame::SaveMessageToDisk);
    item("popBody_Print", "&Print", ciPrint, &TfraMessageFrame::PrintShownMessage);
    item("popBody_Properties", "&Properties", ciProperties, &TfraMessageFrame::popBody_PropertiesClick);
    connect(popBody, &QMenu::aboutToShow, this, &TfraMessageFrame::popBodyPopup);

    popAttachments = new QMenu(this);
    popAttachments->setObjectName(Text("popAttachments"));
    QAction* open = popAttachments->addAction(Text("&Open"), this, &TfraMessageFrame::popAttachments_OpenClick);
    open->setObjectName(Text("popAttachments_Open"));
    popAttachments->setDefaultAction(open);
    popAttachments->addAction(CommandIcon(ciSave), Text("&Save as..."), this,
                              &TfraMessageFrame::popAttachments_SaveClick)
        ->setObjectName(Text("popAttachments_Save"));
    popAttachments->addAction(Text("Open &attachments folder"), this,
                              &TfraMessageFrame::popAttachments_OpenAttachsFolderClick)
        ->setObjectName(Text("popAttachments_OpenAttachsFolder"));
}

void TfraMessageFrame::ApplySettings()
{
    const QPalette base = palette();
    SetPaletteColour(lblSubject, QPalette::WindowText, StoredColour(OptionKeys::SubjectLineColour.Read(), base));
    const QColor link = StoredColour(OptionKeys::MsgLinkColour.Read(), base);
    SetPaletteColour(lblFrom, QPalette::WindowText, link);
    SetPaletteColour(lblDateTime, QPalette::WindowText, StoredColour(OptionKeys::DateLineColour.Read(), base));
    SetPaletteColour(pnlHeaders, QPalette::Window, StoredColour(OptionKeys::HeaderPaneColour.Read(), base));
    const auto ini = OptionsFile();
    pnlHeaders->setVisible(!ini || ini->ReadBool("View", "MessageHeadersVisible", true));

    QFont font = MsgViewer->font();
    LoadFont(font, Text(OptionKeys::MsgFontSection));
    if (!OptionKeys::ConvertToHTML.Read()) font.setPointSize(font.pointSize() + 2);
    MsgViewer->setFont(font);
    MsgViewer->document()->setDefaultFont(font);
    // Fixed-width text uses the message font too.
    MsgViewer->document()->setDefaultStyleSheet(
        QStringLiteral("pre, tt, code, kbd, samp { font-family: \"%1\"; }").arg(font.family()));

    QPalette viewer = MsgViewer->palette();
    const int32_t fontColour =
        ini ? LoadStoredFont(*ini, OptionKeys::MsgFontSection, {}).Colour : cStoredFont{}.Colour;
    viewer.setColor(QPalette::Text, StoredColour(fontColour, base));
    viewer.setColor(QPalette::Base, StoredColour(OptionKeys::MessageBackgroundColour.Read(), base));
    viewer.setColor(QPalette::Link, link);
    viewer.setColor(QPalette::LinkVisited, link);
    MsgViewer->setPalette(viewer);

    const int current = pnlAttachments->isVisible() ? pnlAttachments->height() : FAttachPaneHeight;
    const int height = ini ? ini->ReadInteger(FrameSection, AttachPaneHeightKey, current) : current;
    FAttachPaneHeight = std::max(MinAttachPaneHeight, height);
    if (pnlAttachments->isVisibleTo(this)) SetAttachmentsVisible(true);
}

void TfraMessageFrame::DisplayMessage(cMessage* message)
{
    FMessage = cMessageRef::Share(message);
    lblSubject->setText(DisplayText(message->Subject));
    lblFrom->setText(DisplayText(message->From));
    lblDateTime->setText(DisplayText(FormatShortDateLongTime(message->Date)));
    ShowBody(message);
    SetAttachmentsVisible(message->HasAttachments != 0);
    ShowAttachments(message);
    FShown = true;
}

void TfraMessageFrame::ShowBody(cMessage* message)
{
    StopLoading();
    if (!message->HasLists()) CreateMessageLists(message);
    if (message->IsHTML) {
        MsgViewer->setHtml(JoinedText(*message->HtmlBody));
        return;
    }
    // The wrapped lines are kept in the record, so a second showing finds
    // nothing more to wrap.
    if (AutoWrapEnabled()) *message->Body = WrapLines(*message->Body, OptionKeys::WrapColumnSize.Read());
    if (OptionKeys::ConvertToHTML.Read()) {
        LoadHtmlLines(TextToHTML(*message->Body, ColourToHTML(OptionKeys::SingleQuoteColour.Read()),
                                 ColourToHTML(OptionKeys::DoubleQuoteColour.Read()),
                                 ColourToHTML(OptionKeys::SignatureColour.Read())));
    } else {
        MsgViewer->setPlainText(JoinedText(*message->Body));
    }
}

void TfraMessageFrame::LoadHtmlLines(cStringList html)
{
    FPendingHtml = std::move(html);
    MsgViewer->setHtml(NextHtmlChunk());
    if (Loading()) FLoadTimer->start();
    else StopLoading();
}

QString TfraMessageFrame::NextHtmlChunk()
{
    std::string chunk;
    for (const std::string& tag : FOpenFonts) chunk += tag;
    while (FPendingLine < FPendingHtml.size() && chunk.size() < HtmlChunkBytes) {
        const std::string& line = FPendingHtml[FPendingLine++];
        chunk += line;
        chunk += '\n';
        TrackFontTags(line, FOpenFonts);
    }
    for (size_t i = 0; i < FOpenFonts.size(); ++i) chunk += "</font>";
    QString text = DisplayText(chunk);
    // The same character with much less for the HTML reader to do.
    text.replace(QStringLiteral("&nbsp;"), QString(QChar(0xA0)));
    return text;
}

// Each later piece is a paragraph of its own (which the viewer lays out
// lazily), in place of the line break that ended the piece before.
void TfraMessageFrame::AppendNextHtmlChunk()
{
    QTextCursor cursor(MsgViewer->document());
    cursor.movePosition(QTextCursor::End);
    // One edit, so the viewer lays the new paragraph out once.
    cursor.beginEditBlock();
    if (MsgViewer->document()->characterAt(cursor.position() - 1) == QChar(QChar::LineSeparator))
        cursor.deletePreviousChar();
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertHtml(NextHtmlChunk());
    cursor.endEditBlock();
    if (!Loading()) StopLoading();
}

void TfraMessageFrame::StopLoading()
{
    FLoadTimer->stop();
    FPendingHtml = cStringList();
    FPendingLine = 0;
    FOpenFonts.clear();
}

void TfraMessageFrame::SetAttachmentsVisible(bool visible)
{
    pnlAttachments->setVisible(visible);
    if (!visible) return;
    // The splitter sits right above the panel, which keeps its height.
    const int total = AttachPaneSplitter->height();
    AttachPaneSplitter->setSizes({std::max(0, total - FAttachPaneHeight), FAttachPaneHeight});
}

void TfraMessageFrame::ShowAttachments(const cMessage* message)
{
    lstAttachments->setUpdatesEnabled(false);
    lstAttachments->clear();
    const QFileIconProvider SysImgList;
    const int count = message->Attachments ? int(message->Attachments->size()) : 0;
    for (int i = 0; i < count; ++i) {
        const std::string path = GetAttachmentPath(message, i);
        const QString caption = FileNameOf(path) + QStringLiteral(" (") +
                                DisplayText(FormatSize(GetFileSize(path))) + QLatin1Char(')');
        auto* item = new QListWidgetItem(SysImgList.icon(QFileInfo(PathText(path))), caption, lstAttachments);
        item->setData(Qt::UserRole, i);
    }
    lstAttachments->setUpdatesEnabled(true);
}

void TfraMessageFrame::ClearView(bool keepDisplay)
{
    FShown = false;
    StopLoading();
    if (!keepDisplay) {
        lblSubject->setText(Text("(No message selected)"));
        lblFrom->clear();
        lblDateTime->clear();
        lstAttachments->clear();
        pnlAttachments->hide();
        MsgViewer->clear();
    }
    FMessage = cMessageRef();
}

void TfraMessageFrame::SaveState()
{
    FImageBuffer = QByteArray();
    const int height = pnlAttachments->isVisible() ? pnlAttachments->height() : FAttachPaneHeight;
    if (const auto ini = OptionsFile()) ini->WriteInteger(FrameSection, AttachPaneHeightKey, height);
    ClearView(true);
}

void TfraMessageFrame::PrintShownMessage()
{
    if (FMessage) PrintMessage(*FMessage, this);
}

void TfraMessageFrame::SaveMessageToDisk()
{
    if (!FMessage) return;
    QFileDialog dialog(this, Text("Save message"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({Text("Text files (*.txt)"), Text("All files (*.*)")});
    dialog.setDefaultSuffix(Text("txt"));
    dialog.selectFile(DisplayText(SanitizeFileName(FMessage->Subject)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty() || !FMessage) return;
    std::string error;
    if (!SaveMessageToFile(FMessage.get(), PathBytes(path), &error))
        ShowFailure("TfraMessageFrame.SaveMessageToDisk", error);
}

void TfraMessageFrame::MailToSender()
{
    OpenWithShell("mailto:" + Std(lblFrom->text()));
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

void TfraMessageFrame::SetTopLineVisible(bool visible)
{
    TopLine->setVisible(visible);
}

bool TfraMessageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblFrom && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        MailToSender();  // lblFromClick
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Links never navigate inside the viewer. Only web, mail and news addresses
// go to the system: a "file:" or program link in an article must not start
// anything.
void TfraMessageFrame::MsgViewerHotSpotClick(const QUrl& link)
{
    static const QStringList Opened{Text("http"), Text("https"), Text("ftp"), Text("mailto"), Text("news")};
    if (Opened.contains(link.scheme(), Qt::CaseInsensitive))
        OpenWithShell(Std(link.toString(QUrl::FullyEncoded)));
}

QByteArray TfraMessageFrame::MsgViewerImageRequest(const QString& source)
{
    QString path = DownloadsFile(source);
    std::string name;
    if (path.isEmpty() && FMessage && FindAttachmentByTag(FMessage.get(), Std(source), name))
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
    const QString selected = MsgViewer->textCursor().selectedText().trimmed();
    if (!selected.isEmpty()) OpenWithShell(Std(selected));
}

void TfraMessageFrame::popBody_PropertiesClick()
{
    if (FMessage) ShowMessageProperties(*FMessage, this);
}

int TfraMessageFrame::SelectedAttachment() const
{
    const QList<QListWidgetItem*> selected = lstAttachments->selectedItems();
    if (selected.isEmpty() || !FMessage || !FMessage->Attachments) return -1;
    const int index = selected.constFirst()->data(Qt::UserRole).toInt();
    return index < int(FMessage->Attachments->size()) ? index : -1;
}

void TfraMessageFrame::popAttachments_OpenClick()
{
    const int index = SelectedAttachment();
    if (index >= 0) OpenWithShell(GetAttachmentPath(FMessage.get(), index));
}

void TfraMessageFrame::popAttachments_SaveClick()
{
    const int index = SelectedAttachment();
    if (index < 0) return;
    const std::string source = GetAttachmentPath(FMessage.get(), index);
    QFileDialog dialog(this, Text("Save attachment"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Text("All files (*.*)"));
    dialog.selectFile(FileNameOf(GetAttachmentName(FMessage.get(), index)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // A failed copy is not reported; the chosen file is left as it was.
    CopyFileReplacing(PathText(source), dialog.selectedFiles().constFirst());
}

void TfraMessageFrame::popAttachments_OpenAttachsFolderClick()
{
    OpenWithShell(AppPaths().DownloadsDir);
}

void TfraMessageFrame::lstAttachmentsMouseDown(const QPoint&)
{
    if (!lstAttachments->selectedItems().isEmpty()) PopupAtCursor(popAttachments);
}
