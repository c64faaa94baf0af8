#pragma once
// TfrmMessageProperties: subject, sender, date, message id, size and every
// header line of a message, read-only.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
struct cMessage;

class TfrmMessageProperties : public QDialog {
    Q_OBJECT
public:
    // Filled from the message; the size comes from the options file.
    explicit TfrmMessageProperties(const cMessage& message, QWidget* parent = nullptr);

public slots:
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* TitleStrip();
    QLayout* ValueRows();
    void Fill(const cMessage& message);
    void CentreTitle();

    QWidget* pnlTitle = nullptr;
    QLabel* imgIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLineEdit* edtSubject = nullptr;
    QLineEdit* edtFrom = nullptr;
    QLineEdit* edtDateTime = nullptr;
    QLineEdit* edtMessageID = nullptr;
    QLineEdit* edtSize = nullptr;
    QPlainTextEdit* edtHeaders = nullptr;
    QPushButton* btnClose = nullptr;
};

// Fills the window from the message and shows it modally.
void ShowMessageProperties(const cMessage& message, QWidget* parent);
