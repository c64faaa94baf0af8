// The signature editor: it starts with the signature file's lines, OK
// replaces the file (an empty text gives an empty file), Cancel leaves it,
// the dialog keeps its size, and a write that fails says why and keeps both
// the old file and the text typed.

#include "ComposeTestEnv.h"

#include "compose/unitSignature.h"
#include "support/ModalAnswer.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

using namespace composetest;

namespace {

QPlainTextEdit* Memo(QDialog* dialog) { return dialog->findChild<QPlainTextEdit*>(Text("memSignature")); }

std::string SignatureBytes()
{
    std::ifstream file(AppPaths().SignatureFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Files may not grow past `bytes` while it lives (a failing disk, for a
// process that may write anywhere).
class cFileSizeLimit {
public:
    explicit cFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~cFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &Old); }

private:
    rlimit Old{};
};

}  // namespace

class SignatureTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void okWritesTheLinesAndCancelLeavesTheFile()
    {
        QString shown = Text("-");
        cModalAnswer<TfrmEditSignature> typeAndOk([&](TfrmEditSignature* dialog) {
            shown = Memo(dialog)->toPlainText();
            Memo(dialog)->setPlainText(Text("Ann\nGrüße\n"));
            dialog->findChild<QPushButton*>(Text("btnOK"))->click();
        });
        QVERIFY(EditSignature(nullptr));
        QVERIFY(typeAndOk.Answered());
        QCOMPARE(shown, QString());
        QCOMPARE(SignatureBytes(), std::string("Ann\r\nGrüße\r\n"));

        cModalAnswer<TfrmEditSignature> typeAndCancel([&](TfrmEditSignature* dialog) {
            shown = Memo(dialog)->toPlainText();
            dialog->resize(400, 333);
            Memo(dialog)->setPlainText(Text("other"));
            dialog->findChild<QPushButton*>(Text("btnCancel"))->click();
        });
        QVERIFY(!EditSignature(nullptr));
        QVERIFY(typeAndCancel.Answered());
        QCOMPARE(shown, Text("Ann\nGrüße"));
        QCOMPARE(SignatureBytes(), std::string("Ann\r\nGrüße\r\n"));

        // It opens again with the size it was closed with; an empty text
        // empties the file.
        QSize size;
        cModalAnswer<TfrmEditSignature> empty([&](TfrmEditSignature* dialog) {
            size = dialog->size();
            Memo(dialog)->clear();
            dialog->findChild<QPushButton*>(Text("btnOK"))->click();
        });
        QVERIFY(EditSignature(nullptr));
        QCOMPARE(size, QSize(400, 333));
        QCOMPARE(SignatureBytes(), std::string());
    }

    void aFailedWriteSaysWhyAndLosesNothing()
    {
        std::ofstream(AppPaths().SignatureFile, std::ios::binary) << "old\r\n";
        const QString typed = Text("A signature far longer than the disk allows today");
        QString left;
        int tries = 0;
        cModalAnswer<TfrmEditSignature> answer([&](TfrmEditSignature* dialog) {
            if (tries++ == 0) {
                Memo(dialog)->setPlainText(typed);
                cFileSizeLimit full(16);
                dialog->findChild<QPushButton*>(Text("btnOK"))->click();
                return;
            }
            left = Memo(dialog)->toPlainText();
            dialog->findChild<QPushButton*>(Text("btnCancel"))->click();
        });
        QVERIFY(!EditSignature(nullptr));
        QVERIFY(answer.Answered());
        QCOMPARE(left, typed);
        QCOMPARE(SignatureBytes(), std::string("old\r\n"));
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(1));
        QVERIFY2(QString::fromStdString(shown[0].Text).startsWith(Text("The signature could not be saved to \"")),
                 shown[0].Text.c_str());
        QVERIFY2(QString::fromStdString(shown[0].Text).contains(Text("large")), shown[0].Text.c_str());
    }

private:
    cComposeEnv Env;
};

QTEST_MAIN(SignatureTest)
#include "signature_test.moc"
