/*
 * Colours quoted lines and underlines unknown words in the compose editor. The constructor reads
 * both quote colours once, so a later option change shows only in a new highlighter. Qt calls
 * highlightBlock for each paragraph, and a quoted paragraph is coloured whole and skips spelling.
 */
#include "compose/unitComposeHighlighter.h"

#include "compose/unitSpellChecker.h"
#include "config/unitOptionKeys.h"
#include "uikit/unitStoredColours.h"

#include <QGuiApplication>
#include <QPalette>

cComposeHighlighter::cComposeHighlighter(QTextDocument* document, const cSpellChecker& checker)
    : QSyntaxHighlighter(document), Checker(checker),
      FirstLevel(StoredColour(OptionKeys::SingleQuoteColour.Read(), QGuiApplication::palette())),
      SecondLevel(StoredColour(OptionKeys::DoubleQuoteColour.Read(), QGuiApplication::palette()))
{
}

int QuoteLevel(const QString& line)
{
    const QString rest = line.trimmed();
    if (!rest.startsWith(QLatin1Char('>'))) return 0;
    const bool second = rest.size() > 1 && rest[1] == QLatin1Char('>');
    // Example: "> > x" has a blank at rest[1] and '>' at rest[2], so it is level 2, while ">x > y"
    // stays at level 1.
    const bool afterBlank = rest.size() > 2 && rest[1] == QLatin1Char(' ') && rest[2] == QLatin1Char('>');
    return second || afterBlank ? 2 : 1;
}

void cComposeHighlighter::highlightBlock(const QString& text)
{
    if (const int level = QuoteLevel(text)) {
        setFormat(0, int(text.size()), level == 1 ? FirstLevel : SecondLevel);
        return;
    }
    // Until the checker is ready, no word is underlined.
    if (!Checker.Ready()) return;
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    misspelt.setUnderlineColor(Qt::red);
    for (const auto& [start, length] : SpellingWords(text))
        if (!Checker.Check(text.mid(start, length))) setFormat(start, length, misspelt);
}
