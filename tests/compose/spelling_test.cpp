// Spelling in the compose window: the live underline marks an unknown word
// and leaves known words and quoted lines alone; the F7 check replaces,
// ignores and adds words and says when it is complete; added words are
// kept in the user's word list.

#include "ComposeTestEnv.h"

#include "compose/unitSpellChecker.h"
#include "compose/unitSpellDialog.h"
#include "support/ModalAnswer.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

using namespace composetest;

namespace {

// The words of a line drawn with the red wavy underline.
QStringList Underlined(const QTextBlock& block)
{
    QStringList words;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            words << block.text().mid(range.start, range.length);
    return words;
}

void Click(QWidget* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(Text(button))->click();
}

}  // namespace

class SpellingTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Env.Init();
        if (!cSpellChecker(Text("en_US")).Ready())
            QSKIP("no en_US hunspell dictionary in /usr/share/hunspell (scripts/install-deps.sh installs one)");
        QVERIFY(cSpellChecker::StoreLanguage(Text("en_US")));
    }
    void cleanup() { Env.Cleanup(); }

    void misspeltWordsAreUnderlined()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        window->Editor()->setPlainText(Text("This sentence has a mistaek in it.\n> a quoted mistaek\nversion 2b and foo_bar"));
        const QTextDocument* doc = window->Editor()->document();
        QCOMPARE(Underlined(doc->findBlockByNumber(0)), QStringList{Text("mistaek")});
        QCOMPARE(Underlined(doc->findBlockByNumber(1)), QStringList());
        QCOMPARE(Underlined(doc->findBlockByNumber(2)), QStringList());
    }

    void checkReplacesIgnoresAndAdds()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        window->Editor()->setPlainText(Text("Helo world, a zorbix and a qwertzy, zorbix again."));
        QStringList asked;
        int step = 0;
        cModalAnswer<TfrmSpellCheck> answer([&](TfrmSpellCheck* dialog) {
            if (asked.size() > step) return;  // this word is answered already
            asked << dialog->Word();
            ++step;
            if (dialog->Word() == Text("Helo")) {
                dialog->findChild<QLineEdit*>(Text("edtChange"))->setText(Text("Hello"));
                Click(dialog, "btnReplace");
            } else if (dialog->Word() == Text("zorbix")) {
                Click(dialog, "btnIgnore");
            } else {
                Click(dialog, "btnAdd");
            }
        });
        Env.Platform->QueueAnswer(MsgAnswer::OK);
        window->findChild<QAction*>(Text("actSpellCheck"))->trigger();
        QVERIFY(answer.Answered());
        // An ignored word is not asked again.
        QCOMPARE(asked, (QStringList{Text("Helo"), Text("zorbix"), Text("qwertzy")}));
        QCOMPARE(window->Editor()->toPlainText(), Text("Hello world, a zorbix and a qwertzy, zorbix again."));
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].Text), Text("The spelling check is complete"));

        // The added word stays known for the next window, the ignored one not.
        QFile words(QString::fromStdString(AppPaths().DataDir) + Text("userwords.txt"));
        QVERIFY(words.open(QIODevice::ReadOnly));
        QCOMPARE(words.readAll(), QByteArray("qwertzy\n"));
        const cSpellChecker next;
        QVERIFY(next.Check(Text("qwertzy")));
        QVERIFY(!next.Check(Text("zorbix")));
    }

    // A text without unknown words shows no dialog, only the end.
    void aCleanTextOnlySaysItIsComplete()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        window->Editor()->setPlainText(Text("All words here are right.\n> quoted mistaek"));
        window->findChild<QAction*>(Text("actSpellCheck"))->trigger();
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].Caption), Text("Spelling"));
    }

    void withoutADictionaryEveryWordPasses()
    {
        QTemporaryDir empty;
        const cSpellChecker none(QString(), empty.path());
        QVERIFY(!none.Ready());
        QVERIFY(none.Check(Text("mistaek")));
        QVERIFY(none.Suggest(Text("mistaek")).isEmpty());
    }

private:
    cComposeEnv Env;
};

QTEST_MAIN(SpellingTest)
#include "spelling_test.moc"
