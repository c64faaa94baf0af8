#pragma once
// The spelling check the user starts with F7 (and the one before sending):
// it walks the editor's selection, or the whole text, word by word; each
// word the checker does not know is selected in the editor and shown here
// with suggestions: "&Replace", "&Ignore" (for the rest of the session),
// "&Add" (to the user's word list) or "&Close" (stop). Also the spelling
// options dialog (the dictionary's language).

#include <QDialog>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;
class cSpellChecker;

class TfrmSpellCheck : public QDialog {
    Q_OBJECT
public:
    TfrmSpellCheck(QTextEdit* editor, cSpellChecker& checker, QWidget* parent);

    // Selects the next unknown word and shows it; false when none is left.
    bool FindNext();
    QString Word() const;

private:
    void Replace();
    void IgnoreWord();
    void AddWord();
    void GoOn();

    QTextEdit* Editor;
    cSpellChecker& Checker;
    // Where the walk goes on, and where it ends; both move with edits.
    QTextCursor Current;
    QTextCursor End;
    QTextCursor Found;
    QLineEdit* edtWord = nullptr;
    QLineEdit* edtChange = nullptr;
    QListWidget* lstSuggestions = nullptr;
};

// Runs the check to its end; false when the user closed it before.
bool RunSpellCheck(QTextEdit* editor, cSpellChecker& checker, QWidget* parent);

// The language chosen in the spelling options dialog; empty when the user
// cancelled or no dictionary is installed.
QString AskSpellingLanguage(const QString& current, QWidget* parent);
