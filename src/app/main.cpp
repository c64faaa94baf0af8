// The desktop program: the platform, then the windows, then the event loop.

#include "platform/unitPlatformQt.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halbrek Tidora"));
    cQtPlatform platform;
    SetPlatform(&platform);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halbrek Tidora"));
    window.show();
    const int rc = QApplication::exec();
    SetPlatform(nullptr);
    return rc;
}
