#pragma once
// Live spelling: every word the checker does not know is underlined with a
// red wavy line as the user types. Quoted lines are left alone.

#include <QSyntaxHighlighter>

class cSpellChecker;

class cSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // The checker must outlive the highlighter.
    cSpellHighlighter(QTextDocument* document, const cSpellChecker& checker);

protected:
    void highlightBlock(const QString& text) override;

private:
    const cSpellChecker& Checker;
};
