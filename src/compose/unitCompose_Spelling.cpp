// Spelling in the compose window: the live underline, the corrections on
// the body's pop-up menu, the check of "Perform now" and before sending,
// and the dictionary's language.

#include "compose/unitCompose.h"

#include "compose/unitSpellChecker.h"
#include "compose/unitSpellDialog.h"
#include "compose/unitComposeHighlighter.h"
#include "platform/unitPlatform.h"
#include "uikit/unitQtStrings.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>

namespace {
// Only the first eight suggestions, in the order the checker gives them, go on the body's pop-up
// menu; a word with more gets no others.
const int MaxSuggestions = 8;
}

// Without a dictionary the window works on, spelling off, as the status
// bar says; quoted lines keep their colours.
void TfrmCompose::PrepareSpelling(const QString& language)
{
    // The old highlighter goes first because it was built on the old checker, which the next line
    // destroys.
    delete Highlighter;
    Speller = std::make_unique<cSpellChecker>(language);
    Highlighter = new cComposeHighlighter(memMsg->document(), *Speller);
    // A ready checker shows its language code, e.g. "en_US"; a checker without a dictionary has an
    // empty language, so the panel gets the fixed text instead.
    SpellPanel->setText(Speller->Ready() ? Speller->Language() : QStringLiteral("Spelling off: no dictionary"));
}

// byUser separates a check the user asked for from the one run before sending: only the user's own
// check reports a missing dictionary or says it is complete.
void TfrmCompose::PerformSpellCheck(bool byUser)
{
    if (!Speller->Ready()) {
        if (byUser)
            Platform().ShowMessage("No dictionary is installed: spelling is off.", "Spelling",
                                   MsgIcon::Information, MsgButtons::OK);
        return;
    }
    // RunSpellCheck gives true when no unknown word was found or the walk reached its end, and
    // false when the user closed the dialog early.
    const bool completed = RunSpellCheck(memMsg, *Speller, this);
    // The dialog may have replaced, ignored or added words, so every underline is worked out
    // again.
    Highlighter->rehighlight();
    if (completed && byUser)
        Platform().ShowMessage("The spelling check is complete", "Spelling", MsgIcon::Information, MsgButtons::OK);
}

// A word the checker does not know offers its suggestions, "Ignore" and
// "Add to dictionary" above the editor's own items.
void TfrmCompose::ShowEditorPopup(const QPoint& pos)
{
    // createStandardContextMenu hands the menu to the caller; the unique_ptr deletes it after exec
    // returns, and with it every action parented to it.
    std::unique_ptr<QMenu> popup(memMsg->createStandardContextMenu(pos));
    QTextCursor word = memMsg->cursorForPosition(pos);
    word.select(QTextCursor::WordUnderCursor);
    const QString text = word.selectedText();
    // The word's own line decides this, so a word on a line starting with ">" gets only the
    // standard menu, as the underline skips such lines too.
    const bool quoted = IsQuotedLine(word.block().text());
    if (Speller->Ready() && !text.isEmpty() && !quoted && !Speller->Check(text)) {
        // Corrections are inserted before this first standard item; value(0) gives null for an
        // empty menu, and Qt then appends them at the end.
        QAction* first = popup->actions().value(0);
        QList<QAction*> items;
        for (const QString& suggestion : Speller->Suggest(text).mid(0, MaxSuggestions)) {
            auto* item = new QAction(suggestion, popup.get());
            // The lambda keeps its own copy of the cursor with the word selected, and insertText
            // replaces that selection; mutable is needed because insertText changes the copy.
            connect(item, &QAction::triggered, this, [word, suggestion]() mutable { word.insertText(suggestion); });
            items << item;
        }
        // A word with no suggestions still gets a disabled entry, so the menu shows that nothing
        // is offered.
        if (items.isEmpty()) {
            items << new QAction(QStringLiteral("(no suggestions)"), popup.get());
            items.back()->setEnabled(false);
        }
        auto* ignore = new QAction(QStringLiteral("&Ignore"), popup.get());
        // The ignored word counts as right for the checker's life, and the rehighlight clears its
        // underline everywhere in the body.
        connect(ignore, &QAction::triggered, this, [this, text] {
            Speller->Ignore(text);
            Highlighter->rehighlight();
        });
        auto* add = new QAction(QStringLiteral("Add to &dictionary"), popup.get());
        connect(add, &QAction::triggered, this, [this, text] {
            QString error;
            // The word counts as right for this session even when the word list could not be
            // written, so the rehighlight runs in both cases.
            if (!Speller->AddWord(text, error))
                Platform().ShowMessage("The word could not be added to your word list: " + Utf8Bytes(error),
                                       "Spelling", MsgIcon::Warning, MsgButtons::OK);
            Highlighter->rehighlight();
        });
        items << ignore << add;
        // The corrections sit above the editor's items, with the separator placed between them and
        // the first standard item.
        popup->insertActions(first, items);
        popup->insertSeparator(first);
    }
    // exec needs a screen position, so the editor-local point is mapped to global coordinates.
    popup->exec(memMsg->mapToGlobal(pos));
}

void TfrmCompose::SpellingOptions()
{
    // An empty answer means the user cancelled or no dictionary is installed; the window's
    // spelling stays as it is.
    const QString language = AskSpellingLanguage(Speller->Language(), this);
    if (language.isEmpty()) return;
    // A failed store still switches this window's dictionary; only the saved choice is lost.
    if (!cSpellChecker::StoreLanguage(language))
        Platform().ShowMessage("The spelling options could not be saved.", "Spelling", MsgIcon::Warning,
                               MsgButtons::OK);
    // A new checker is built, so words ignored this session are forgotten and the body is
    // highlighted again with the new dictionary.
    PrepareSpelling(language);
}
