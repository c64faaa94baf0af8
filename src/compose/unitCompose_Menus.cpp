// The compose window's actions, menus and toolbar, and the editing commands
// behind them: wrapping, the signature, date and time, choosing groups.

#include "compose/unitCompose.h"

#include "compose/unitSignature.h"
#include "config/unitComposedArticle.h"
#include "config/unitOptionKeys.h"
#include "decode/unitTextToHTML.h"
#include "model/unitAppPaths.h"
#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "tasks/unitTask_PostMessage.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitQtStrings.h"
#include "windows/unitAbout.h"
#include "windows/unitManageSubscriptions.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>

// Static libraries drop a resource nobody refers to; this refers to it.
static void InitComposeIcons()
{
    // The function-local static runs the resource set-up only on the first call, and C++ makes
    // that initialisation thread-safe.
    static const bool done = [] {
        Q_INIT_RESOURCE(composeicons);
        return true;
    }();
    (void)done;
}

namespace {

// The desktop theme's icon, else our own drawing.
QIcon ToolIcon(const char* themeName, const char* drawing)
{
    InitComposeIcons();
    // QIcon::fromTheme returns the drawing under ":/compose/" when the theme has no icon of that
    // name.
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/compose/") + QString::fromLatin1(drawing)));
}

// The editor's text as our 8-bit lines, joined by '\n'.
std::string JoinLines(const cStringList& lines)
{
    std::string text;
    // Lines get a '\n' between them but none at the end: {"a","b"} gives "a\nb".
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace

QAction* TfrmCompose::NewAction(const char* name, const char* caption, const QKeySequence& key)
{
    // The action has the window as its parent, so the window deletes it. A shortcut is set only
    // when a key is given.
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

void TfrmCompose::CreateActions()
{
    actSendNow = NewAction("actSendNow", "Send &now", Qt::CTRL | Qt::Key_Return);
    // This replaces the single key passed to NewAction, so keypad Enter works beside Return.
    actSendNow->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actSendNow->setIcon(ToolIcon("mail-send", "send-now.svg"));
    // Send now and Send later both store into the Unsent folder and differ only in the post flag.
    // Finish later stores into Draft.
    connect(actSendNow, &QAction::triggered, this, [this] { SaveAndClose(LocalFolderPath("Unsent"), true); });
    actSendLater = NewAction("actSendLater", "Send &later", Qt::CTRL | Qt::Key_L);
    actSendLater->setIcon(ToolIcon("mail-queue", "send-later.svg"));
    connect(actSendLater, &QAction::triggered, this, [this] { SaveAndClose(LocalFolderPath("Unsent"), false); });
    actFinishLater = NewAction("actFinishLater", "&Finish later", Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    connect(actFinishLater, &QAction::triggered, this, [this] { SaveAndClose(LocalFolderPath("Draft"), false); });
    actSave = NewAction("actSave", "&Save", Qt::CTRL | Qt::Key_S);
    actSave->setIcon(CommandIcon(ciSave));
    // Save calls SaveMessage directly instead of SaveAndClose. For a window that is already
    // stored, SaveMessage ignores this path and keeps the record's own folder.
    connect(actSave, &QAction::triggered, this, [this] { SaveMessage(LocalFolderPath("Draft"), false); });
    actEditSignature = NewAction("actEditSignature", "&Edit signature");
    connect(actEditSignature, &QAction::triggered, this, [this] { EditSignature(this); });
    actClose = NewAction("actClose", "&Close");
    // This goes through QWidget::close, so closeEvent runs just as it does for the title bar's
    // close button.
    connect(actClose, &QAction::triggered, this, &QWidget::close);

    actCopy = NewAction("actCopy", "&Copy");
    actCopy->setIcon(CommandIcon(ciCopy));
    connect(actCopy, &QAction::triggered, this, [this] { memMsg->copy(); });
    actCut = NewAction("actCut", "&Cut");
    actCut->setIcon(ToolIcon("edit-cut", "cut.svg"));
    connect(actCut, &QAction::triggered, this, [this] { memMsg->cut(); });
    actPaste = NewAction("actPaste", "&Paste");
    actPaste->setIcon(ToolIcon("edit-paste", "paste.svg"));
    connect(actPaste, &QAction::triggered, this, [this] { memMsg->paste(); });
    actDelete = NewAction("actDelete", "&Delete");
    // Only a selection is removed; with no selection, removeSelectedText does nothing.
    connect(actDelete, &QAction::triggered, this, [this] { memMsg->textCursor().removeSelectedText(); });
    actUndo = NewAction("actUndo", "&Undo");
    actUndo->setIcon(ToolIcon("edit-undo", "undo.svg"));
    connect(actUndo, &QAction::triggered, this, [this] { memMsg->undo(); });
    actWrapLines = NewAction("actWrapLines", "&Wrap lines", Qt::CTRL | Qt::Key_W);
    connect(actWrapLines, &QAction::triggered, this, &TfrmCompose::WrapLines);

    actStatusBar = NewAction("actStatusBar", "&Status bar");
    actStatusBar->setCheckable(true);
    actStatusBar->setChecked(true);
    // Connected to toggled rather than triggered, so the status bar follows the checked state both
    // ways. The action starts checked, matching the status bar that is shown at first.
    connect(actStatusBar, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    actInsertSignature = NewAction("actInsertSignature", "&Signature", Qt::CTRL | Qt::Key_T);
    connect(actInsertSignature, &QAction::triggered, this, &TfrmCompose::InsertSignatureText);
    // Ctrl+F belongs to Insert attachment; Finish later uses Ctrl+Shift+F instead.
    actInsertAttachment = NewAction("actInsertAttachment", "&Attachment", Qt::CTRL | Qt::Key_F);
    actInsertAttachment->setIcon(ImageIcon(imgAttachment));
    connect(actInsertAttachment, &QAction::triggered, this, &TfrmCompose::AskAttachment);
    actInsertDateTime = NewAction("actInsertDateTime", "&Date and time", Qt::CTRL | Qt::Key_D);
    connect(actInsertDateTime, &QAction::triggered, this, &TfrmCompose::InsertDateTime);

    actSpellCheck = NewAction("actSpellCheck", "&Perform now", Qt::Key_F7);
    connect(actSpellCheck, &QAction::triggered, this, [this] { PerformSpellCheck(true); });
    actSpellOptions = NewAction("actSpellOptions", "Options...");
    connect(actSpellOptions, &QAction::triggered, this, &TfrmCompose::SpellingOptions);
    actAbout = NewAction("actAbout", "&About...");
    connect(actAbout, &QAction::triggered, this, [this] { ShowAbout(this); });
}

void TfrmCompose::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({actSendNow, actSendLater, actFinishLater, actSave});
    file->addSeparator();
    file->addAction(actEditSignature);
    file->addSeparator();
    file->addAction(actClose);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actCopy, actCut, actPaste, actDelete});
    edit->addSeparator();
    edit->addActions({actUndo, actWrapLines});
    menuBar()->addMenu(QStringLiteral("&View"))->addAction(actStatusBar);
    menuBar()->addMenu(QStringLiteral("&Insert"))->addActions({actInsertSignature, actInsertAttachment, actInsertDateTime});
    menuBar()->addMenu(QStringLiteral("&Spelling"))->addActions({actSpellCheck, actSpellOptions});
    menuBar()->addMenu(QStringLiteral("&Help"))->addAction(actAbout);
}

void TfrmCompose::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    // The toolbar reuses some of the menu's QAction objects, so both share one shortcut, state and
    // handler.
    bar->setIconSize(QSize(32, 32));
    bar->addActions({actSendNow, actSendLater, actSave});
    bar->addSeparator();
    bar->addActions({actCopy, actCut, actPaste, actUndo});
    bar->addSeparator();
    bar->addAction(actInsertAttachment);
    // Tooltips are the captions without the mnemonic '&': "Send &now" becomes "Send now".
    for (QAction* action : bar->actions())
        if (!action->isSeparator()) action->setToolTip(QString(action->text()).remove(QLatin1Char('&')));
}

// The whole text re-wrapped at the wrap column; the caret keeps its place.
// A text that wrapping leaves as it is stays untouched (and so does the
// undo history).
void TfrmCompose::WrapLines()
{
    // The editor's text goes to WrapText as UTF-8 bytes, wrapped at the configured column. The
    // result is split into lines and joined again, and JoinLines adds no final '\n'.
    const std::string wrapped = WrapText(Utf8Bytes(memMsg->toPlainText()), OptionKeys::WrapColumnSize.Read());
    const QString old = memMsg->toPlainText();
    QString text = QString::fromUtf8(JoinLines(ListFromText(wrapped)));
    // The line the caret waits on after a quote stays.
    if (old.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    // When wrapping changes nothing, the rewrite is skipped, since it would add an undo step and
    // move the caret.
    if (text == old) return;
    const bool attached = CaretHandlerAttached;
    // The caret handler is switched off so that replacing the whole text does not update the
    // status partway through. It is put back to its previous state afterwards, and the status is
    // updated once.
    CaretHandlerAttached = false;
    // Repaints are held back until the text, caret and scroll position have all been restored.
    memMsg->setUpdatesEnabled(false);
    const int caret = memMsg->textCursor().position();
    const int scroll = memMsg->verticalScrollBar()->value();
    // Replacing the text through a cursor over the whole document, rather than with setPlainText,
    // keeps the change in the undo history; setPlainText would clear that history.
    QTextCursor all(memMsg->document());
    all.select(QTextCursor::Document);
    all.insertText(text);
    QTextCursor restored(memMsg->document());
    // characterCount includes the final paragraph separator, so characterCount() - 1 is the last
    // valid position. For example, a caret at 120 in a text shrunk to 100 characters moves to 100.
    restored.setPosition(std::min(caret, memMsg->document()->characterCount() - 1));
    memMsg->setTextCursor(restored);
    // The scroll bar gets its old value back, so the view stays roughly where it was even though
    // the line breaks moved.
    memMsg->verticalScrollBar()->setValue(scroll);
    memMsg->setUpdatesEnabled(true);
    CaretHandlerAttached = attached;
    UpdateCaretStatus();
}

// Inserted at the caret, which stays before the signature.
void TfrmCompose::InsertSignatureText()
{
    const std::string block = SignatureInsertText();
    // An empty block leaves the editor as it is.
    if (block.empty()) return;
    QTextCursor caret = memMsg->textCursor();
    const int position = caret.position();
    caret.insertText(DisplayText(block));
    // The caret goes back to where the insertion started, so typing continues above the signature.
    caret.setPosition(position);
    memMsg->setTextCursor(caret);
}

void TfrmCompose::InsertDateTime()
{
    const cLocaleFormats formats = Platform().Locale();
    const double now = LocalNow();
    // append adds a new paragraph at the end of the document, not at the caret. The date and time
    // use the platform's long formats, joined by one space.
    memMsg->append(QString::fromUtf8(FormatDateTime(formats.LongDateFormat, now) + " " +
                                     FormatDateTime(formats.LongTimeFormat, now)));
}

// Cancel, or no groups list to pick from, gives the groups back as they
// were, so the field keeps them (joined again, without a trailing comma).
void TfrmCompose::ChooseGroups()
{
    // The typed groups are split at commas and passed to PickGroups. The server is taken from the
    // combo box's item data, not its caption.
    const std::vector<std::string> typed = SplitText(Utf8Bytes(edtNewsgroups->text()), ',');
    const std::string server = Utf8Bytes(cboServer->currentData().toString());
    std::string joined;
    // Names are joined with a comma only between them: {"a","b"} gives "a,b".
    for (const std::string& group : PickGroups(this, server, typed)) joined += (joined.empty() ? "" : ",") + group;
    edtNewsgroups->setText(QString::fromUtf8(joined));
}
