#include "windows/unitAppID.h"

#include <QCloseEvent>
#include <QCoreApplication>

TfrmTidora120IDWnd::TfrmTidora120IDWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTidora120IDWnd"));
    setWindowTitle(QStringLiteral("AppIDForm"));
}

void TfrmTidora120IDWnd::MainWindowClosed()
{
    MainWindow = nullptr;
    close();
}

void TfrmTidora120IDWnd::closeEvent(QCloseEvent* event)
{
    // The main window's own shut-down runs first; it frees itself once closed.
    // The main window may stay open: a compose window the user kept.
    if (QWidget* main = MainWindow) {
        if (!main->close()) {
            event->ignore();
            return;
        }
        MainWindow = nullptr;
    }
    event->accept();
    QCoreApplication::quit();
}
