/*
 * Opens files and links with the desktop and reports failures in a message box. A file is checked
 * for existence, then for a runnable type (RunnableKind plus Qt's MIME database matched against
 * ProgramMimeTypes). The user must confirm a runnable file before it goes to the platform's
 * OpenWithShell. OpenWithDesktop, which the Qt platform's OpenWithShell calls, starts xdg-open or
 * falls back to QDesktopServices.
 */
#include "uikit/unitOpenFile.h"

#include "model/unitBidiControls.h"
#include "model/unitDownloadFiles.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "uikit/unitQtStrings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Types a desktop hands to an interpreter or runs itself.
const char* const ProgramMimeTypes[] = {
    "application/x-executable",     "application/x-pie-executable", "application/x-sharedlib",
    "application/x-shellscript",    "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",     "application/x-msi",            "application/x-java-archive",
    "application/x-perl",           "application/x-ruby",           "text/x-python",
    "text/x-python3",               "application/x-python-code",    "application/vnd.appimage",
    "application/x-deb",            "application/vnd.debian.binary-package", "application/x-rpm",
};

QMimeType ProgramMimeType(const std::string& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(PathText(path));
    // inherits also matches subtypes, so a type derived from a listed one counts; no match gives
    // an invalid type.
    for (const char* program : ProgramMimeTypes)
        if (type.inherits(QString::fromLatin1(program))) return type;
    return {};
}

const char* const OpenCaption = "Open";

std::string ShownName(const std::string& target)
{
    // Addresses containing :// are shown whole; a path shows only what follows its last slash, or
    // itself when it has none.
    const size_t slash = target.find("://") == std::string::npos ? target.rfind('/') : std::string::npos;
    return WithVisibleBidiControls(slash == std::string::npos ? target : target.substr(slash + 1));
}

void SayWhyNotOpened(const std::string& target, const std::string& why)
{
    Platform().ShowMessage("Could not open \"" + ShownName(target) + "\": " + why, OpenCaption,
                           MsgIcon::Warning, MsgButtons::OK);
}

const char* const NoProgram = "no program on this computer is set up to open it.";

// The opener's exit codes, as "xdg-open" documents them.
std::string OpenerFailure(int code)
{
    switch (code) {
    case 2: return "it is no longer there.";
    case 3: return NoProgram;
    case 4: return "the program that opens it reported a failure.";
    // Any other code is quoted as a number, e.g. 1 gives "exit code 1".
    default: return "the desktop's opener failed (exit code " + std::to_string(code) + ").";
    }
}

bool OpenOrSayWhy(const std::string& target, bool isFile)
{
    // Files only: a missing file is reported with its full path after the reason, and nothing is
    // started.
    if (isFile && !QFileInfo::exists(PathText(target))) {
        SayWhyNotOpened(target, "it is no longer there.\n\n" + target);
        return false;
    }
    if (Platform().OpenWithShell(target)) return true;
    SayWhyNotOpened(target, NoProgram);
    return false;
}

} // namespace

bool OpenWithDesktop(const std::string& target)
{
    const QString text = PathText(target);
    // isLink matters only for the fallback without xdg-open, where it chooses between a URL and a
    // local file URL; the opener itself gets the text as it is.
    const bool isLink = text.contains(QLatin1String("://")) || text.startsWith(QLatin1String("mailto:")) ||
                        text.startsWith(QLatin1String("news:"));
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(isLink ? QUrl(text) : QUrl::fromLocalFile(text));
    // The opener ends at once or when the program it started ends; either
    // way its exit code says whether it worked.
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({text});
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, target](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // A crash or exit code 0 says nothing; other codes are reported with up
                         // to 500 characters of what the opener wrote to its error stream.
                         if (status != QProcess::NormalExit || code == 0) return;
                         std::string why = OpenerFailure(code);
                         const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                         if (!said.isEmpty()) why += "\n\n" + Utf8Bytes(said.left(500));
                         SayWhyNotOpened(target, why);
                     });
    process->start();
    // True means only that the opener started; a failure to open arrives later through finished.
    if (process->waitForStarted()) return true;
    delete process;
    return false;
}

std::string RunnableTypeText(const std::string& path)
{
    if (QFileInfo(PathText(path)).isDir()) return {};
    // A directory is never runnable. With no own kind but a program MIME type, the text becomes "a
    // program" followed by the MIME database's comment in parentheses.
    std::string kind = RunnableKind(path);
    const QMimeType type = ProgramMimeType(path);
    if (kind.empty() && !type.isValid()) return {};
    if (kind.empty()) kind = "a program";
    if (type.isValid()) kind += " (" + Utf8Bytes(type.comment()) + ")";
    return kind;
}

bool OpenWithShellChecked(const std::string& path)
{
    if (!QFileInfo::exists(PathText(path))) return OpenOrSayWhy(path, true);
    const std::string kind = RunnableTypeText(path);
    if (!kind.empty()) {
        const size_t slash = path.rfind('/');
        // rfind gives npos when there is no slash, and npos plus one is 0, so the whole path
        // becomes the name.
        const std::string name = WithVisibleBidiControls(path.substr(slash + 1));
        const std::string question = "\"" + name + "\" is " + kind +
                                     ". Opening it may run it as a program on this computer.\n\n"
                                     "Open it anyway?";
        // Any answer but Yes declines and returns false without a further message.
        if (Platform().ShowMessage(question, "Open file", MsgIcon::Warning, MsgButtons::YesNo) !=
            MsgAnswer::Yes)
            return false;
    }
    return OpenOrSayWhy(path, true);
}

bool OpenLinkReported(const std::string& link) { return OpenOrSayWhy(link, false); }
