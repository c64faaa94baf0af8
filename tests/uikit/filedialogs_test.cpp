// The file dialog as a question sets it up; and the answerer that the other
// window tests use in its place.

#include "support/FileNameAnswer.h"
#include "uikit/unitFileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QTest>

// Checks how SetUpFileDialog maps a cFileQuestion onto a QFileDialog, and that
// cScopedFileNameAnswer makes AskFileName return a set answer instead of showing a dialog.
class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void theDialogIsSetUpAsAsked()
    {
        // One question is used twice: as first built its Kind sets the dialog up for saving, as
        // the checks below show, and then it is switched to OpenExisting.
        cFileQuestion question;
        question.Caption = QStringLiteral("Save message");
        question.NameFilters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};
        question.DefaultSuffix = QStringLiteral("txt");
        question.SuggestedName = QStringLiteral("Re what ab");
        // ConfirmOverwrite false must turn on DontConfirmOverwrite; the open case below sets it
        // true and expects the option off.
        question.ConfirmOverwrite = false;
        QFileDialog save;
        SetUpFileDialog(save, question);
        QCOMPARE(save.windowTitle(), QStringLiteral("Save message"));
        QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save.fileMode(), QFileDialog::AnyFile);
        QCOMPARE(save.nameFilters(), question.NameFilters);
        QCOMPARE(save.defaultSuffix(), QStringLiteral("txt"));
        QVERIFY(save.testOption(QFileDialog::DontConfirmOverwrite));
        // The default suffix is added to the suggested name, and the name sits in the dialog's
        // current folder, so only the end of the selected path is compared; on failure the whole
        // path is printed.
        QVERIFY2(save.selectedFiles().value(0).endsWith(QStringLiteral("/Re what ab.txt")),
                 qPrintable(save.selectedFiles().value(0)));

        // Only Kind and ConfirmOverwrite change; the caption, filters and name stay from the save
        // case.
        question.Kind = cFileQuestion::OpenExisting;
        question.ConfirmOverwrite = true;
        QFileDialog open;
        SetUpFileDialog(open, question);
        QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);
        QVERIFY(!open.testOption(QFileDialog::DontConfirmOverwrite));
    }

    // Qt's own dialog (offscreen has no native one) gets room for the
    // size, type and date of a file instead of cutting them short.
    void qtsOwnDialogFitsItsColumns()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        SetUpFileDialog(dialog, cFileQuestion{});
        const QFontMetrics metrics = dialog.fontMetrics();
        // The lower bound is 100 advances of "x" in the dialog's own font, so it follows the font
        // size rather than a pixel count.
        QVERIFY(dialog.width() >= metrics.horizontalAdvance(QStringLiteral("x")) * 100);
        // The first QTreeView found is taken as the detail list; the loop starts at column 1
        // because the name column stretches over the width the others leave.
        auto* details = dialog.findChild<QTreeView*>();
        QVERIFY(details);
        for (int column = 1; column < details->header()->count(); ++column)
            QCOMPARE(details->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
        QCOMPARE(details->header()->sectionResizeMode(0), QHeaderView::Stretch);
    }

    void anAnswererStandsInForTheDialogWhileItLives()
    {
        cFileQuestion question;
        question.SuggestedName = QStringLiteral("a.txt");
        // AskFileName hands the question it gets to the answerer, which copies it here, so the
        // suggested name can be checked after the answer ends.
        cFileQuestion asked;
        {
            // The answer holds only inside this block; its destructor ends it before the checks
            // that follow.
            const cScopedFileNameAnswer answer(QStringLiteral("/tmp/chosen.txt"), &asked);
            QCOMPARE(AskFileName(nullptr, question), QStringLiteral("/tmp/chosen.txt"));
        }
        QCOMPARE(asked.SuggestedName, QStringLiteral("a.txt"));
        // An empty answer acts as a cancelled dialog: AskFileName then returns an empty name.
        const cScopedFileNameAnswer cancelled(QString{});
        QVERIFY(AskFileName(nullptr, question).isEmpty());
    }
};

QTEST_MAIN(FileDialogsTest)
#include "filedialogs_test.moc"
