// The desktop program: the platform, the data directory, the options file,
// the tasks window's hook, then the hidden application window and the main
// window, then the event loop, which runs until the hidden window closes.

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "platform/unitHugePageMalloc.h"
#include "store/unitInterfaceUtils.h"
#include "ui/unitMain.h"
#include "uikit/unitPlatformQt.h"
#include "uikit/unitQtStrings.h"
#include "windows/unitAppID.h"
#include "windows/unitTasksProgress.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// The program's own directory when it holds the data, else the per-user one.
std::string DataDirectory()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Halbrek Tidora");
    return ChooseDataDir(Utf8Bytes(QCoreApplication::applicationDirPath()), Utf8Bytes(user));
}

}

int main(int argc, char* argv[])
{
    RestartWithHugePageMalloc(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halbrek Tidora"));
    // The program ends when the hidden window closes, not with the last
    // visible one.
    QApplication::setQuitOnLastWindowClosed(false);
    cQtPlatform platform;
    SetPlatform(&platform);

    SetAppPaths(DataDirectory());
    CreateDataDirectories(AppPaths());
    OpenOptionsFile(AppPaths().OptionsFile, [](const std::string& operation, const std::string& message) {
        ShowFailure(operation, message);
    });

    InstallTasksProgressWindow();
    TfrmTidora120IDWnd appWindow;
    auto* mainWindow = new TfrmMain(&appWindow);
    mainWindow->show();
    const int rc = QApplication::exec();

    CloseOptionsFile();
    SetPlatform(nullptr);
    return rc;
}
