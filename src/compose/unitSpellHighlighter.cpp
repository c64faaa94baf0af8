/*
 * Underlines, in each block Qt highlights again, every word the checker rejects, with a red wavy
 * line. It skips the whole block when no dictionary is loaded or the line is quoted.
 */
#include "compose/unitSpellHighlighter.h"

#include "compose/unitSpellChecker.h"

cSpellHighlighter::cSpellHighlighter(QTextDocument* document, const cSpellChecker& checker)
    : QSyntaxHighlighter(document), Checker(checker)
{
}

void cSpellHighlighter::highlightBlock(const QString& text)
{
    if (!Checker.Ready() || IsQuotedLine(text)) return;
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    misspelt.setUnderlineColor(Qt::red);
    // The same word splitting as the dialog and pop-up menu, so the underlines and the check
    // agree.
    for (const auto& [start, length] : SpellingWords(text))
        if (!Checker.Check(text.mid(start, length))) setFormat(start, length, misspelt);
}
