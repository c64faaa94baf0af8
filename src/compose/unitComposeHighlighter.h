#pragma once
// The compose editor's highlighter: quoted lines in the quote colours of the
// options ("Colours"/"SingleQuote" and "DoubleQuote", as the viewer shows
// them), and live spelling: every word the checker does not know is
// underlined with a red wavy line as the user types. Quoted lines are not
// spell-checked.

#include <QColor>
#include <QSyntaxHighlighter>

class cSpellChecker;

class cComposeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // The checker must outlive the highlighter.
    cComposeHighlighter(QTextDocument* document, const cSpellChecker& checker);

protected:
    void highlightBlock(const QString& text) override;

private:
    const cSpellChecker& Checker;
    QColor FirstLevel;
    QColor SecondLevel;
};

// The quote level of a line: 0 unquoted; after leading white space a ">"
// makes 1, and a second ">" (right after it, or after one blank) makes 2.
int QuoteLevel(const QString& line);
