#include "uikit/unitOpenFile.h"

#include "model/unitBidiControls.h"
#include "model/unitDownloadFiles.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "uikit/unitQtStrings.h"

#include <QFileInfo>
#include <QMimeDatabase>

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
    for (const char* program : ProgramMimeTypes)
        if (type.inherits(QString::fromLatin1(program))) return type;
    return {};
}

} // namespace

std::string RunnableTypeText(const std::string& path)
{
    if (QFileInfo(PathText(path)).isDir()) return {};
    std::string kind = RunnableKind(path);
    const QMimeType type = ProgramMimeType(path);
    if (kind.empty() && !type.isValid()) return {};
    if (kind.empty()) kind = "a program";
    if (type.isValid()) kind += " (" + Utf8Bytes(type.comment()) + ")";
    return kind;
}

bool OpenWithShellChecked(const std::string& path)
{
    const std::string kind = RunnableTypeText(path);
    if (!kind.empty()) {
        const size_t slash = path.rfind('/');
        const std::string name = WithVisibleBidiControls(path.substr(slash + 1));
        const std::string question = "\"" + name + "\" is " + kind +
                                     ". Opening it may run it as a program on this computer.\n\n"
                                     "Open it anyway?";
        if (Platform().ShowMessage(question, "Open file", MsgIcon::Warning, MsgButtons::YesNo) !=
            MsgAnswer::Yes)
            return false;
    }
    OpenWithShell(path);
    return true;
}
