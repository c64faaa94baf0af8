/*
 * Provides the dialog that edits the signature file. The constructor loads the file's lines into a
 * plain-text editor and restores the window's saved placement. OK writes the text back and closes
 * only when the write succeeds. Every way of closing passes through done, which stores the
 * placement. EditSignature shows the dialog modally on the stack.
 */
#include "compose/unitSignature.h"

#include "config/unitOutgoingSettings.h"
#include "config/unitSafeFileWrite.h"
#include "model/unitAppPaths.h"
#include "model/unitStringList.h"
#include "platform/unitPlatform.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Size used before any saved placement; LoadWindowPlacement runs after resize so a stored size can
// override it.
const int DesignWidth = 336;
const int DesignHeight = 295;
// Section under which the window's placement is both loaded and saved.
const char* const WindowSection = "EditSigWindow";

// Each line ended by CR LF, as the file keeps it; a last line break adds no
// empty line.
std::string SignatureFileBytes(const QString& text) { return ListText(ListFromText(Utf8Bytes(text))); }
}  // namespace

TfrmEditSignature::TfrmEditSignature(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmEditSignature"));
    setWindowTitle(QStringLiteral("Signature"));
    // Only a title, a system menu and a close button: no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(DesignWidth, DesignHeight);
    LoadWindowPlacement(this, QString::fromLatin1(WindowSection), true);

    memSignature = new QPlainTextEdit;
    memSignature->setObjectName(QStringLiteral("memSignature"));
    QStringList lines;
    // Each stored line is converted for display and joined with '\n'; SignatureFileBytes turns
    // them back into CR LF lines on save.
    for (const std::string& line : SignatureLines()) lines << DisplayText(line);
    memSignature->setPlainText(lines.join(QLatin1Char('\n')));

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Signature text:"));
    label->setBuddy(memSignature);
    layout->addWidget(label);
    layout->addWidget(memSignature, 1);
    layout->addWidget(buttons);
}

// A file that cannot be written stays as it was, and so does the text.
void TfrmEditSignature::accept()
{
    std::string error;
    const std::string path = AppPaths().SignatureFile;
    // On failure the dialog returns without calling QDialog::accept, so it stays open with the
    // user's text and done is not reached.
    if (!WriteFileReplacing(path, SignatureFileBytes(memSignature->toPlainText()), error)) {
        Platform().ShowMessage("The signature could not be saved to \"" + path + "\": " + error,
                               "Signature", MsgIcon::Error, MsgButtons::OK);
        return;
    }
    QDialog::accept();
}

// accept, reject and the close button all end here, so the placement is stored whatever the
// result.
void TfrmEditSignature::done(int result)
{
    SaveWindowPlacement(this, QString::fromLatin1(WindowSection), true);
    QDialog::done(result);
}

bool EditSignature(QWidget* parent)
{
    // The dialog lives on the stack and is destroyed when exec has returned.
    TfrmEditSignature dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
