// The desktop program: the command line, the data directory and its one
// running program (a later start hands its links over and ends), the
// platform, the options file, the tasks window's hook, then the hidden
// application window and the main window, then the event loop, which runs
// until the hidden window closes.

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "model/unitNewsUtils.h"
#include "platform/unitHugePageMalloc.h"
#include "store/unitInterfaceUtils.h"
#include "ui/unitMain.h"
#include "ui/unitSingleInstance.h"
#include "uikit/unitPlatformQt.h"
#include "uikit/unitQtStrings.h"
#include "windows/unitAppID.h"
#include "windows/unitTasksProgress.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

// The program's own directory when it holds the data, else the per-user one.
std::string DataDirectory()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Halbrek Tidora");
    return ChooseDataDir(Utf8Bytes(QCoreApplication::applicationDirPath()), Utf8Bytes(user));
}

// The news: and nntp: links on the command line (--help and --version
// answer and end here).
QStringList CommandLineLinks(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A desktop Usenet newsreader."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("news: or nntp: links to open."),
                                 QStringLiteral("[URL...]"));
    parser.process(app);
    return parser.positionalArguments();
}

// False when this start must end: another program on the data directory
// took the links or did not answer.
bool FirstOnDataDirectory(cSingleInstance& instance, const QStringList& links)
{
    switch (instance.Start(links)) {
    case eInstanceStart::HandedOver:
        return false;
    case eInstanceStart::NoAnswer:
        std::fprintf(stderr, "tidora: %s\n", Utf8Bytes(instance.ErrorText()).c_str());
        return false;
    case eInstanceStart::Alone:
        std::fprintf(stderr, "tidora: %s Later starts will open windows of their own.\n",
                     Utf8Bytes(instance.ErrorText()).c_str());
        return true;
    case eInstanceStart::First:
        return true;
    }
    return true;
}

}

int main(int argc, char* argv[])
{
    RestartWithHugePageMalloc(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halbrek Tidora"));
    QApplication::setApplicationVersion(QString::fromStdString(HeaderVersionText()));
    // The desktop file's name: the desktop matches the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.tidora"));
    const QStringList links = CommandLineLinks(app);
    SetAppPaths(DataDirectory());
    cSingleInstance instance(AppPaths().DataDir);
    if (!FirstOnDataDirectory(instance, links)) return instance.ErrorText().isEmpty() ? 0 : 1;

    // The program ends when the hidden window closes, not with the last
    // visible one.
    QApplication::setQuitOnLastWindowClosed(false);
    cQtPlatform platform;
    SetPlatform(&platform);
    CreateDataDirectories(AppPaths());
    OpenOptionsFile(AppPaths().OptionsFile, [](const std::string& operation, const std::string& message) {
        ShowFailure(operation, message);
    });

    InstallTasksProgressWindow();
    TfrmTidora120IDWnd appWindow;
    auto* mainWindow = new TfrmMain(&appWindow);
    mainWindow->show();
    QObject::connect(&instance, &cSingleInstance::LinksReceived, mainWindow, &TfrmMain::OpenNewsLinks);
    if (!links.isEmpty()) QTimer::singleShot(0, mainWindow, [mainWindow, links] { mainWindow->OpenNewsLinks(links); });
    const int rc = QApplication::exec();

    CloseOptionsFile();
    SetPlatform(nullptr);
    return rc;
}
