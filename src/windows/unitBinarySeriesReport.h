#pragma once
// TfrmBinarySeriesReport: the part-by-part listing of a binary series (which
// parts were found), with read-only check boxes and a copy to clipboard.

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
struct cMessage;

class TfrmBinarySeriesReport : public QDialog {
    Q_OBJECT
public:
    // Filled from the series head's subject and parts; the size comes from
    // the options file.
    explicit TfrmBinarySeriesReport(const cMessage& message, QWidget* parent = nullptr);

    // What "&Copy to clipboard" puts there: the subject, then every line,
    // each ended by CR LF.
    QString ClipboardText() const;

public slots:
    void done(int result) override;

private:
    void FillParts(const cMessage& message);
    void btnCopyToClipboardClick();
    void lstPartsClickCheck(QListWidgetItem* item);

    QLabel* lblSubject = nullptr;
    QListWidget* lstParts = nullptr;
    QPushButton* btnCopyToClipboard = nullptr;
    QPushButton* btnClose = nullptr;
};

// Fills the report from the series head's parts and shows it modally.
void ShowSeriesReport(const cMessage& message, QWidget* parent);
