#pragma once
// The hidden application window: created first and never shown. The program
// runs until it closes, and closing it closes the main window first.

#include <QPointer>
#include <QWidget>

class TfrmTidora120IDWnd : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTidora120IDWnd(QWidget* parent = nullptr);

    void SetMainWindow(QWidget* mainWindow) { MainWindow = mainWindow; }
    // The main window has finished its shut-down: forget it and close, which
    // ends the program.
    void MainWindowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> MainWindow;
};
