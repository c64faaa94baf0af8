/*
 * Builds the message viewer pane: a header strip of subject, author and date above a vertical
 * splitter that holds the body viewer and the attachments strip, plus the body and attachment
 * context menus. ApplySettings takes colours, fonts, header visibility and the attachments height
 * from the options. DisplayMessage fills the labels, body and attachments, holds the message and
 * marks the frame shown. ClearView marks it not shown and lets the message go, blanking the
 * display unless told to keep it. SaveState writes the pane height, then clears with the display
 * kept.
 */
#include "ui/unitMessageFrame.h"

#include "config/unitOptionKeys.h"
#include "model/unitDateFormat.h"
#include "ui/unitMessageFrame_Internal.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitStoredColours.h"
#include "uikit/unitUiState.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

using MessageFrame::Text;

namespace {

// Options file section and key under which the attachments strip's height is kept from one run to
// the next.
const char* const FrameSection = "MsgViewerFrame";
const char* const AttachPaneHeightKey = "AttachPaneHeight";

} // namespace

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
    // Neither the viewer nor the attachments strip can be dragged down to nothing; with the
    // stretch factors below, only the viewer takes height gained or lost when the frame resizes.
    AttachPaneSplitter->setChildrenCollapsible(false);
    CreateBodyViewer();
    AttachPaneSplitter->addWidget(MsgViewer);
    CreateAttachmentsStrip();
    AttachPaneSplitter->addWidget(pnlAttachments);
    AttachPaneSplitter->setStretchFactor(0, 1);
    AttachPaneSplitter->setStretchFactor(1, 0);
    // Each drag of the handle records the strip's height, so hiding and showing it again brings
    // back the user's size.
    connect(AttachPaneSplitter, &QSplitter::splitterMoved, this,
            [this] { FAttachPaneHeight = pnlAttachments->height(); });
    layout->addWidget(AttachPaneSplitter, 1);

    CreateMenus();
    // A new frame starts empty: placeholder subject, attachments strip hidden, nothing held.
    ClearView(false);
}

TfraMessageFrame::~TfraMessageFrame() = default;

void TfraMessageFrame::CreateMenus()
{
    popBody = new QMenu(this);
    popBody->setObjectName(Text("popBody"));
    // Adds a named entry with icon and caption to the body menu and returns it, so the copy and
    // launch entries can be kept for later changes.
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
    // popBodyPopup runs each time, just before the body menu opens.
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

    // The desktop's font (the one of the lists) unless the user chose one.
    QFont font = this->font();
    // A saved message font replaces the desktop font; without HTML conversion its size is raised
    // by two points, so a stored 10 pt shows at 12 pt.
    if (HasStoredFont(Text(OptionKeys::MsgFontSection))) {
        LoadFont(font, Text(OptionKeys::MsgFontSection));
        if (!OptionKeys::ConvertToHTML.Read()) font.setPointSize(font.pointSize() + 2);
    }
    MsgViewer->setFont(font);
    MsgViewer->document()->setDefaultFont(font);
    // Fixed-width text uses the message font too.
    MsgViewer->document()->setDefaultStyleSheet(
        QStringLiteral("pre, tt, code, kbd, samp { font-family: \"%1\"; }").arg(font.family()));

    QPalette viewer = MsgViewer->palette();
    // The text colour is taken from the stored message font entry; with no options file it is the
    // colour of a default cStoredFont.
    const int32_t fontColour =
        ini ? LoadStoredFont(*ini, OptionKeys::MsgFontSection, {}).Colour : cStoredFont{}.Colour;
    viewer.setColor(QPalette::Text, StoredColour(fontColour, base));
    viewer.setColor(QPalette::Base, StoredColour(OptionKeys::MessageBackgroundColour.Read(), base));
    viewer.setColor(QPalette::Link, link);
    viewer.setColor(QPalette::LinkVisited, link);
    MsgViewer->setPalette(viewer);

    // The stored height overrides the strip's present one and is floored at MinAttachPaneHeight; a
    // visible strip is resized at once to the new height.
    const int current = pnlAttachments->isVisible() ? pnlAttachments->height() : FAttachPaneHeight;
    const int height = ini ? ini->ReadInteger(FrameSection, AttachPaneHeightKey, current) : current;
    FAttachPaneHeight = std::max(MinAttachPaneHeight, height);
    if (pnlAttachments->isVisibleTo(this)) SetAttachmentsVisible(true);
}

void TfraMessageFrame::DisplayMessage(cMessage* message)
{
    // The message stays held until ClearView resets the reference.
    FMessage = cMessageRef::Share(message);
    lblSubject->setText(DisplayText(message->Subject));
    lblFrom->setText(DisplayText(message->From));
    lblDateTime->setText(DisplayText(FormatShortDateLongTime(message->Date)));
    ShowBody(message);
    SetAttachmentsVisible(message->HasAttachments != 0);
    ShowAttachments(message);
    FShown = true;
}

void TfraMessageFrame::ClearView(bool keepDisplay)
{
    // Even with the display kept, Shown() then reports false, any load stops, and the message is
    // no longer held.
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
    // The image buffer is released; a hidden strip saves the height it last had while shown.
    FImageBuffer = QByteArray();
    const int height = pnlAttachments->isVisible() ? pnlAttachments->height() : FAttachPaneHeight;
    if (const auto ini = OptionsFile()) ini->WriteInteger(FrameSection, AttachPaneHeightKey, height);
    ClearView(true);
}
