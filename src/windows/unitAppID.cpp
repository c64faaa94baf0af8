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
    if (QWidget* main = MainWindow) {
        MainWindow = nullptr;
        main->close();
    }
    event->accept();
    QCoreApplication::quit();
}
