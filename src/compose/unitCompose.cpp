// The compose window's creation, layout, title, status bar and closing.

#include "compose/unitCompose.h"

#include "compose/unitSpellChecker.h"
#include "compose/unitComposeHighlighter.h"
#include "config/unitOptionKeys.h"
#include "config/unitOutgoingSettings.h"
#include "platform/unitPlatform.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitTask_PostMessage.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's starting size, before RestoreState applies the saved one.
const int DesignWidth = 544;
const int DesignHeight = 487;
const int StatusPanelWidth = 160;
// The options section under which the window placement is stored and read back.
const char* const WindowSection = "CompositionWnd";

// Every live compose window. A QPointer entry turns null once its window is deleted, and the
// destructor removes its own entry.
QList<QPointer<TfrmCompose>>& OpenWindows()
{
    static QList<QPointer<TfrmCompose>> windows;
    return windows;
}

}  // namespace

TfrmCompose::TfrmCompose()
{
    // Closing deletes the window, and its destructor takes it out of OpenWindows.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TfrmCompose"));
    setWindowTitle(QStringLiteral("Halbrek Tidora - Composition"));
    setAcceptDrops(true);
    resize(DesignWidth, DesignHeight);
    // The placement is restored before the controls exist; CreateStatusBar reads actStatusBar, so
    // CreateActions has to come before it.
    RestoreState();
    CreateActions();
    CreateControls();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    // Each entry shows the DisplayText of a server and keeps the raw name as item data, which
    // SelectServer and ServerChanged read.
    for (const std::string& server : ListServers()) cboServer->addItem(DisplayText(server), QString::fromStdString(server));
    PrepareSpelling();
    // Focus starts in the subject, because the identity and server fields take focus only by
    // click.
    edtSubject->setFocus();
    OpenWindows().append(this);
}

TfrmCompose::~TfrmCompose()
{
    // The highlighter reads the checker: it goes first.
    delete Highlighter;
    OpenWindows().removeAll(this);
}

// False when ListServers gave no servers.
bool TfrmCompose::HasServers() const { return cboServer->count() > 0; }

void TfrmCompose::CreateControls()
{
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateHeaderPanel());
    memMsg = new QTextEdit;
    memMsg->setObjectName(QStringLiteral("memMsg"));
    memMsg->setAcceptRichText(false);
    memMsg->setLineWrapMode(QTextEdit::WidgetWidth);
    memMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMsg->setContextMenuPolicy(Qt::CustomContextMenu);
    // Files dropped on the body are attachments, not text.
    memMsg->viewport()->setAcceptDrops(false);
    // Both the editor and its viewport refuse drops, so dropped files reach the window, which
    // accepts them.
    memMsg->setAcceptDrops(false);
    ApplyMessageFont();
    connect(memMsg, &QWidget::customContextMenuRequested, this, &TfrmCompose::ShowEditorPopup);
    // Caret moves, selection changes and edits all refresh the status panel, which ignores them
    // until the first showing.
    for (auto change : {&QTextEdit::cursorPositionChanged, &QTextEdit::selectionChanged, &QTextEdit::textChanged})
        connect(memMsg, change, this, &TfrmCompose::UpdateCaretStatus);
    // Stretch 1 gives the body all spare height, while the header and attachments panels keep
    // their own size.
    layout->addWidget(memMsg, 1);
    layout->addWidget(CreateAttachmentsPanel());
    setCentralWidget(central);
}

QWidget* TfrmCompose::CreateHeaderPanel()
{
    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    edtIdentity = new QLineEdit;
    edtIdentity->setObjectName(QStringLiteral("edtIdentity"));
    // ClickFocus keeps the identity and the server out of the Tab order.
    edtIdentity->setFocusPolicy(Qt::ClickFocus);
    cboServer = new QComboBox;
    cboServer->setObjectName(QStringLiteral("cboServer"));
    cboServer->setFocusPolicy(Qt::ClickFocus);
    cboServer->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is emitted only for a choice the user makes, so a setCurrentIndex from
    // SelectServer does not refill the identity.
    connect(cboServer, &QComboBox::activated, this, &TfrmCompose::ServerChanged);
    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(edtIdentity, 1);
    // The & in each caption, together with setBuddy, gives an Alt shortcut that moves focus to the
    // field.
    auto* serverLabel = new QLabel(QStringLiteral("&Server"));
    serverLabel->setBuddy(cboServer);
    identityRow->addWidget(serverLabel);
    identityRow->addWidget(cboServer);
    auto* identityLabel = new QLabel(QStringLiteral("Identify &as"));
    identityLabel->setBuddy(edtIdentity);
    form->addRow(identityLabel, identityRow);

    edtSubject = new QLineEdit;
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    connect(edtSubject, &QLineEdit::textChanged, this, &TfrmCompose::SubjectChanged);
    form->addRow(QStringLiteral("&Subject"), edtSubject);

    edtNewsgroups = new QLineEdit;
    edtNewsgroups->setObjectName(QStringLiteral("edtNewsgroups"));
    btnChooseGroups = new QToolButton;
    btnChooseGroups->setObjectName(QStringLiteral("btnChooseGroups"));
    btnChooseGroups->setText(QStringLiteral("..."));
    btnChooseGroups->setFocusPolicy(Qt::ClickFocus);
    connect(btnChooseGroups, &QToolButton::clicked, this, &TfrmCompose::ChooseGroups);
    auto* groupsRow = new QHBoxLayout;
    groupsRow->addWidget(edtNewsgroups, 1);
    groupsRow->addWidget(btnChooseGroups);
    auto* groupsLabel = new QLabel(QStringLiteral("&Newsgroups"));
    groupsLabel->setBuddy(edtNewsgroups);
    form->addRow(groupsLabel, groupsRow);
    return panel;
}

void TfrmCompose::CreateStatusBar()
{
    StatusPanel = new QLabel;
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(StatusPanelWidth);
    statusBar()->addWidget(StatusPanel);
    SpellPanel = new QLabel;
    SpellPanel->setObjectName(QStringLiteral("SpellPanel"));
    // A permanent widget sits at the right end and is not covered by temporary status messages.
    statusBar()->addPermanentWidget(SpellPanel);
    // Without an options file the bar is shown; the action's check state and the bar's visibility
    // start out the same.
    const bool show = OptionsFile() ? OptionsFile()->ReadBool("MsgComp", "ShowStatusBar", true) : true;
    actStatusBar->setChecked(show);
    statusBar()->setVisible(show);
}

// Only the size comes back; the window opens centred.
void TfrmCompose::RestoreState()
{
    LoadWindowPlacement(this, QString::fromLatin1(WindowSection), true);
    // Centres the window on the primary screen's available area; without a primary screen the
    // position stays as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmCompose::SaveState()
{
    SaveWindowPlacement(this, QString::fromLatin1(WindowSection), true);
    // The font is written only when it differs from the one loaded, so an unchanged font leaves
    // the options file as it is.
    if (memMsg->font() != LoadedFont) SaveFont(memMsg->font(), QString::fromLatin1(OptionKeys::MsgFontSection));
    if (auto options = OptionsFile()) options->WriteBool("MsgComp", "ShowStatusBar", actStatusBar->isChecked());
}

// The entry whose text is the name exactly, else the first.
void TfrmCompose::SelectServer(const std::string& name)
{
    // Matches the raw name stored in the item data, not the displayed text; an unknown name
    // selects index 0.
    const int index = cboServer->findData(QString::fromStdString(name), Qt::UserRole, Qt::MatchExactly);
    cboServer->setCurrentIndex(index >= 0 ? index : 0);
}

void TfrmCompose::ServerChanged()
{
    // Fills the identity with OwnIdentity of the server now selected, replacing any text typed
    // there.
    edtIdentity->setText(DisplayText(OwnIdentity(Utf8Bytes(cboServer->currentData().toString()))));
}

void TfrmCompose::SubjectChanged()
{
    const QString subject = edtSubject->text();
    // An empty subject gives the plain title; otherwise the title is the subject followed by "
    // (composing)".
    setWindowTitle(subject.isEmpty() ? QStringLiteral("Tidora - Composition")
                                     : subject + QStringLiteral(" (composing)"));
    // A subject edit counts as a change to the message, so MayClose asks before closing.
    MarkModified();
}

void TfrmCompose::MarkModified() { memMsg->document()->setModified(true); }

// "column:line, lines, chars", the chars counting a CR LF after every line.
void TfrmCompose::UpdateCaretStatus()
{
    // Off until showEvent, so signals raised while the window is being built do not touch the
    // panel.
    if (!CaretHandlerAttached) return;
    const QTextCursor caret = memMsg->textCursor();
    const QTextDocument* doc = memMsg->document();
    const int lines = doc->isEmpty() ? 0 : doc->blockCount();
    // characterCount includes one separator between blocks and one at the end; dropping those and
    // adding two per line counts a CR LF per line. Example: lines "ab" and "cd" give 6 - 1 + 4 - 1
    // = 8, that is 4 letters and 2 CR LF.
    const int chars = doc->isEmpty() ? 0 : doc->characterCount() - 1 + lines * 2 - (lines - 1);
    StatusPanel->setText(QStringLiteral("%1:%2, %3 lines, %4 chars")
                             .arg(caret.positionInBlock() + 1)
                             .arg(caret.blockNumber() + 1)
                             .arg(lines)
                             .arg(chars));
}

// The caret handler runs from the first showing on.
void TfrmCompose::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    CaretHandlerAttached = true;
    UpdateCaretStatus();
}

bool TfrmCompose::MayClose()
{
    // An unmodified message closes without asking.
    if (!memMsg->document()->isModified()) return true;
    switch (Platform().ShowMessage("The message has been modified. Would you like to save changes?",
                                   Utf8Bytes(edtSubject->text()), MsgIcon::Question, MsgButtons::YesNoCancel)) {
    // Yes saves into Draft and lets the window close only when SaveMessage succeeds; Cancel or a
    // dismissed dialog keeps it open.
    case MsgAnswer::Yes: return SaveMessage(LocalFolderPath("Draft"), false);
    case MsgAnswer::No: return true;
    default: return false;
    }
}

void TfrmCompose::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    // The state is saved only when the close goes ahead.
    SaveState();
    event->accept();
}

bool CloseComposeWindows()
{
    // Iterates over a copy, since closing a window can change OpenWindows; null entries are
    // windows already deleted.
    for (const QPointer<TfrmCompose>& window : QList(OpenWindows())) {
        if (!window) continue;
        // Each window is shown and raised before it closes, so the user sees which message the
        // save question is about.
        window->show();
        window->raise();
        // The first refused close stops the walk and returns false, leaving the later windows
        // open.
        if (!window->close()) return false;
    }
    return true;
}

void TfrmCompose::ApplyMessageFont()
{
    // LoadFont applies the saved settings over the application font; LoadedFont is kept as what
    // SaveState compares against.
    LoadedFont = QApplication::font();
    LoadFont(LoadedFont, QString::fromLatin1(OptionKeys::MsgFontSection));
    memMsg->setFont(LoadedFont);
}

void ApplyMessageFontToComposeWindows()
{
    // Entries whose window is already gone are skipped.
    for (const QPointer<TfrmCompose>& window : OpenWindows())
        if (window) window->ApplyMessageFont();
}
