#pragma once
// Every window asks the user for a file name through here. The window tests
// set an answerer instead, so no test ever waits on a modal file dialog.

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

struct cFileQuestion {
    enum eKind { OpenExisting, Save };
    eKind Kind = Save;
    QString Caption;
    // Written Qt's way: "Text files (*.txt)".
    QStringList NameFilters;
    QString DefaultSuffix;
    // The name (or path) the dialog proposes.
    QString SuggestedName;
    // Whether saving over an existing file asks first.
    bool ConfirmOverwrite = true;
};

// The dialog set up as the question says.
void SetUpFileDialog(QFileDialog& dialog, const cFileQuestion& question);
// The chosen path; empty when the user cancelled.
QString AskFileName(QWidget* parent, const cFileQuestion& question);

using tFileNameAnswerer = std::function<QString(const cFileQuestion&)>;
// Answers every later question in place of the dialog; an empty function
// brings the dialog back.
void SetFileNameAnswerer(tFileNameAnswerer answerer);
