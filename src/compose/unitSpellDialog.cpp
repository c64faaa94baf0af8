/*
 * Runs an interactive spelling walk over a QTextEdit. The constructor fixes the range as two
 * document cursors, the selection's bounds or the whole text. FindNext scans the blocks from
 * Current for the next unknown word, selects it in the editor and fills the word, suggestions and
 * change field. Replace, Ignore and Add act on Found and then move on, and the dialog accepts
 * itself when no word is left, so exec's result tells a finished walk from Close.
 * AskSpellingLanguage is a separate modal picker over the installed dictionaries.
 */
#include "compose/unitSpellDialog.h"

#include "compose/unitSpellChecker.h"
#include "platform/unitPlatform.h"
#include "uikit/unitQtStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmSpellCheck::TfrmSpellCheck(QTextEdit* editor, cSpellChecker& checker, QWidget* parent)
    : QDialog(parent), Editor(editor), Checker(checker)
{
    setWindowTitle(QStringLiteral("Spelling"));
    setObjectName(QStringLiteral("TfrmSpellCheck"));
    // Without a selection the range runs from the document's start to its end.
    QTextCursor selection = editor->textCursor();
    Current = QTextCursor(editor->document());
    End = QTextCursor(editor->document());
    End.movePosition(QTextCursor::End);
    if (selection.hasSelection()) {
        Current.setPosition(selection.selectionStart());
        End.setPosition(selection.selectionEnd());
    }

    edtWord = new QLineEdit;
    edtWord->setObjectName(QStringLiteral("edtWord"));
    edtWord->setReadOnly(true);
    edtChange = new QLineEdit;
    edtChange->setObjectName(QStringLiteral("edtChange"));
    lstSuggestions = new QListWidget;
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    // Picking a suggestion copies it into the change field, and Replace uses that field, so the
    // user can edit the suggestion first.
    connect(lstSuggestions, &QListWidget::currentTextChanged, edtChange, &QLineEdit::setText);
    // A double-click first makes the item current, whose text the connection above has already
    // copied, and then replaces.
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, &TfrmSpellCheck::Replace);

    // Makes a named button wired to a member; with autoDefault off, Enter in the change field
    // triggers only the default Replace button.
    auto button = [this](const char* name, const char* caption, void (TfrmSpellCheck::*run)()) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        return b;
    };
    QPushButton* replace = button("btnReplace", "&Replace", &TfrmSpellCheck::Replace);
    replace->setDefault(true);
    // Close rejects, so RunSpellCheck reports the walk as unfinished.
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:")), 0, 0);
    grid->addWidget(edtWord, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Change to:")), 2, 0);
    grid->addWidget(edtChange, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:")), 4, 0);
    // The suggestions span rows 5 to 9 so the buttons stand beside them, with Close at the bottom
    // of row 9.
    grid->addWidget(lstSuggestions, 5, 0, 5, 1);
    grid->addWidget(replace, 5, 1);
    grid->addWidget(button("btnIgnore", "&Ignore", &TfrmSpellCheck::IgnoreWord), 6, 1);
    grid->addWidget(button("btnAdd", "&Add", &TfrmSpellCheck::AddWord), 7, 1);
    grid->addWidget(close, 9, 1, Qt::AlignBottom);
}

QString TfrmSpellCheck::Word() const { return Found.selectedText(); }

bool TfrmSpellCheck::FindNext()
{
    QTextDocument* doc = Editor->document();
    // The scan starts at Current's block; words before Current in that block are passed over by
    // the position test below.
    for (QTextBlock block = doc->findBlock(Current.position()); block.isValid(); block = block.next()) {
        // A block starting at or after End is outside the range.
        if (block.position() >= End.position()) break;
        if (IsQuotedLine(block.text())) continue;
        for (const auto& [start, length] : SpellingWords(block.text())) {
            const int from = block.position() + start;
            if (from < Current.position()) continue;
            // A word crossing End ends the walk: with End at 10, a word at 8 of length 4 reaches
            // 12 and is not checked.
            if (from + length > End.position()) return false;
            const QString word = block.text().mid(start, length);
            if (Checker.Check(word)) continue;
            Found = QTextCursor(doc);
            Found.setPosition(from);
            Found.setPosition(from + length, QTextCursor::KeepAnchor);
            // The editor's cursor shows the word to the user; Found is kept apart because later
            // actions work on it.
            Editor->setTextCursor(Found);
            edtWord->setText(word);
            lstSuggestions->clear();
            lstSuggestions->addItems(Checker.Suggest(word));
            // With suggestions, row 0 becomes current and its text reaches edtChange through the
            // connection; without any, the field holds the word itself, so Replace leaves it
            // unchanged.
            if (lstSuggestions->count()) lstSuggestions->setCurrentRow(0);
            else edtChange->setText(word);
            edtChange->setFocus();
            // Everything is selected so typing overwrites the proposal at once.
            edtChange->selectAll();
            return true;
        }
    }
    return false;
}

void TfrmSpellCheck::GoOn()
{
    // The walk resumes just after the word it left alone.
    Current.setPosition(Found.selectionEnd());
    if (!FindNext()) accept();
}

void TfrmSpellCheck::Replace()
{
    // insertText replaces Found's selection; Found is then left with no selection, just after the
    // new text.
    Found.insertText(edtChange->text());
    // Resuming after the new text keeps the replacement from being checked in this walk: replacing
    // "teh" at 5 to 8 with "the" sets Current to 8.
    Current.setPosition(Found.position());
    if (!FindNext()) accept();
}

void TfrmSpellCheck::IgnoreWord()
{
    Checker.Ignore(Word());
    GoOn();
}

void TfrmSpellCheck::AddWord()
{
    QString error;
    if (!Checker.AddWord(Word(), error))
        Platform().ShowMessage("The word could not be added to your word list: " + Utf8Bytes(error),
                               "Spelling", MsgIcon::Warning, MsgButtons::OK);
    GoOn();
}

bool RunSpellCheck(QTextEdit* editor, cSpellChecker& checker, QWidget* parent)
{
    TfrmSpellCheck dialog(editor, checker, parent);
    // FindNext before exec shows the first word; when the range holds no unknown word, the dialog
    // never appears and the check counts as complete.
    if (!dialog.FindNext()) return true;
    return dialog.exec() == QDialog::Accepted;
}

QString AskSpellingLanguage(const QString& current, QWidget* parent)
{
    // The installed languages come from the system dictionary directory, as no directory is
    // passed.
    const QStringList languages = cSpellChecker::InstalledLanguages();
    if (languages.isEmpty()) {
        Platform().ShowMessage("No dictionary is installed.", "Spelling", MsgIcon::Information, MsgButtons::OK);
        return {};
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Spelling options"));
    auto* language = new QComboBox;
    language->setObjectName(QStringLiteral("cboLanguage"));
    language->addItems(languages);
    // When current is not in the list (e.g. empty when the checker is not ready), the first
    // language stays selected.
    language->setCurrentText(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("&Dictionary:"), language);
    form->addRow(buttons);
    // The combo box belongs to the dialog through the layout, so it can still be read here after
    // exec.
    return dialog.exec() == QDialog::Accepted ? language->currentText() : QString();
}
