/*
 * Asks for a file name either through a test answerer, held in one function-local static, or
 * through a modal file dialog set up from a cFileQuestion. When the dialog is Qt's own, it is
 * widened to fit its columns and its sidebar.
 */
#include "uikit/unitFileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace {

// Qt's own dialog (where the desktop offers none) opens so narrow that
// sizes, types, dates and places are cut short: room for them in the
// user's font. A native dialog has none of these widgets.
void FitQtFileDialog(QFileDialog& dialog)
{
    const QFontMetrics metrics = dialog.fontMetrics();
    // Grows only: at least 140 average characters by 32 lines, and never smaller than the dialog
    // already is.
    dialog.resize(std::max(dialog.width(), metrics.averageCharWidth() * 140),
                  std::max(dialog.height(), metrics.height() * 32));
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (auto* splitter = dialog.findChild<QSplitter*>(); splitter && splitter->count() == 2)
        splitter->setSizes({metrics.averageCharWidth() * 22, dialog.width()});
}

tFileNameAnswerer& Answerer()
{
    static tFileNameAnswerer answerer;
    return answerer;
}

} // namespace

void SetUpFileDialog(QFileDialog& dialog, const cFileQuestion& question)
{
    const bool save = question.Kind == cFileQuestion::Save;
    dialog.setWindowTitle(question.Caption);
    // Save allows any name and Open only an existing file; ConfirmOverwrite maps to Qt's inverted
    // flag below.
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(question.NameFilters);
    dialog.setDefaultSuffix(question.DefaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !question.ConfirmOverwrite);
    if (!question.SuggestedName.isEmpty()) dialog.selectFile(question.SuggestedName);
    FitQtFileDialog(dialog);
}

QString AskFileName(QWidget* parent, const cFileQuestion& question)
{
    if (Answerer()) return Answerer()(question);
    QFileDialog dialog(parent);
    SetUpFileDialog(dialog, question);
    // Cancel, or an accept with nothing selected, gives an empty string; otherwise the result is
    // the first selected path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void SetFileNameAnswerer(tFileNameAnswerer answerer)
{
    Answerer() = std::move(answerer);
}
