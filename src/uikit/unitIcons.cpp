/*
 * Turns icon numbers into icons through three fixed tables, one per kind of number; each row pairs
 * a number with an optional theme name and a file in the compiled-in icons resource. Lookup scans
 * a table for the first row with the number. IconOf prefers the desktop theme's icon and falls
 * back to the drawing. Drawing registers the resource before any path into it is used.
 */
#include "uikit/unitIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QString>

// Static libraries drop a resource nobody refers to; this refers to it.
// (Outside any namespace: the resource's init function is a global one.)
static void InitIconResources()
{
    // Function-local static: the resource is registered on the first call only, whichever icon
    // asks first.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace {

struct cIconSource {
    int Number;
    const char* ThemeName;  // freedesktop icon naming
    const char* Drawing;    // our own, in the icons resource
};

constexpr cIconSource ImageSources[] = {
    {imgServer, "network-server", "server.svg"},
    {imgGroup, "folder-remote", "group.svg"},
    {imgTasks, "system-run", "tasks.svg"},
    {imgAttachment, "mail-attachment", "attachment.svg"},
    {imgRoot, nullptr, "root.svg"},
    {imgLocalFolder, "folder", "local-folder.svg"},
    {imgUnread, "mail-unread", "unread.svg"},
    {imgRead, "mail-read", "read.svg"},
    {imgFromMe, nullptr, "from-me.svg"},
    {imgIncomplete, "dialog-warning", "incomplete.svg"},
    {imgDamaged, nullptr, "damaged.svg"},
};

constexpr cIconSource CommandSources[] = {
    {ciFetchHeaders, "mail-send-receive", "cmd-fetch-headers.svg"},
    {ciDownloadSelected, "go-down", "cmd-download-selected.svg"},
    {ciBinaryView, "view-list-details", "cmd-binary-view.svg"},
    {ciCompose, "mail-message-new", "cmd-compose.svg"},
    {ciReply, "mail-reply-sender", "cmd-reply.svg"},
    {ciForward, "mail-forward", "cmd-forward.svg"},
    {ciPrint, "document-print", "cmd-print.svg"},
    {ciSave, "document-save", "cmd-save.svg"},
    {ciCopy, "edit-copy", "cmd-copy.svg"},
    {ciLaunch, "document-open", "cmd-launch.svg"},
    {ciProperties, "document-properties", "cmd-properties.svg"},
    {ciDelete, "edit-delete", "cmd-delete.svg"},
    {ciNewsgroups, nullptr, "cmd-newsgroups.svg"},
    {ciFind, "edit-find", "cmd-find.svg"},
    {ciDownloadsBrowser, "folder-download", "cmd-downloads-browser.svg"},
};

// Rows are the task state values 0 to 3; no other value has an icon.
constexpr cIconSource TaskStateSources[] = {
    {0, nullptr, "task-queued.svg"},
    {1, "media-playback-start", "task-running.svg"},
    {2, nullptr, "task-finished.svg"},
    {3, "dialog-error", "task-failed.svg"},
};

QIcon Drawing(const char* name)
{
    InitIconResources();
    return QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(name));
}

QIcon IconOf(const cIconSource& source)
{
    const QIcon drawn = Drawing(source.Drawing);
    // With no theme name, the drawing is used alone, whatever the theme holds.
    if (!source.ThemeName) return drawn;
    return QIcon::fromTheme(QString::fromLatin1(source.ThemeName), drawn);
}

template <size_t N>
QIcon Lookup(const cIconSource (&sources)[N], int number)
{
    for (const auto& source : sources)
        if (source.Number == number) return IconOf(source);
    // A number missing from the table gives a null icon.
    return {};
}

}  // namespace

QIcon ImageIcon(int imageNumber) { return Lookup(ImageSources, imageNumber); }

QIcon CommandIcon(eCommandIcon command) { return Lookup(CommandSources, command); }

QIcon TaskStateIcon(int state) { return Lookup(TaskStateSources, state); }

QIcon ProgramIcon() { return Drawing("program.svg"); }

QIcon WithDamagedMark(const QIcon& icon)
{
    QIcon marked;
    // Only 16 and 32 pixel versions are made; each pixmap starts transparent so the icon's own
    // transparency survives.
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        icon.paint(&painter, 0, 0, side, side);
        // The mark is five eighths of the side: 10 pixels drawn at 6,6 on 16, and 20 pixels at
        // 12,12 on 32, flush with the lower right corner.
        const int mark = side * 5 / 8;
        ImageIcon(imgDamaged).paint(&painter, side - mark, side - mark, mark, mark);
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}
