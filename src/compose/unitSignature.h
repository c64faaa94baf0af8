#pragma once
// TfrmEditSignature: the dialog that edits the signature file
// ("signature.txt" in the data directory), which the compose window inserts
// below an article. The file is replaced through a temporary file; when it
// cannot be written the dialog says why and stays open with the text.

#include <QDialog>

class QPlainTextEdit;

class TfrmEditSignature : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditSignature(QWidget* parent = nullptr);

    void accept() override;
    void done(int result) override;

private:
    QPlainTextEdit* memSignature = nullptr;
};

// Shows the dialog modally; true when it closed with OK.
bool EditSignature(QWidget* parent);
