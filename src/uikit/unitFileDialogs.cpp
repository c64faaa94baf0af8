#include "uikit/unitFileDialogs.h"

#include <QFileDialog>

namespace {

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
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(question.NameFilters);
    dialog.setDefaultSuffix(question.DefaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !question.ConfirmOverwrite);
    if (!question.SuggestedName.isEmpty()) dialog.selectFile(question.SuggestedName);
}

QString AskFileName(QWidget* parent, const cFileQuestion& question)
{
    if (Answerer()) return Answerer()(question);
    QFileDialog dialog(parent);
    SetUpFileDialog(dialog, question);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void SetFileNameAnswerer(tFileNameAnswerer answerer)
{
    Answerer() = std::move(answerer);
}
