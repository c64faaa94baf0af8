#pragma once
// The program's icons, in one place. The numbered images are those of the
// main window's small image list (folder tree nodes, message rows, the tasks
// panel of the status bar); the task states are the icons of the tasks
// window's rows. Each icon is the desktop theme's icon of the matching
// freedesktop name, or our own drawing when the theme has none.

#include <QIcon>

// Numbers of the main window's small image list.
inline constexpr int imgServer = 8;
inline constexpr int imgGroup = 9;
inline constexpr int imgTasks = 10;        // status bar, while tasks run
inline constexpr int imgAttachment = 11;   // state image of a row
inline constexpr int imgRoot = 12;
inline constexpr int imgLocalFolder = 13;
inline constexpr int imgUnread = 14;
inline constexpr int imgRead = 15;
inline constexpr int imgFromMe = 16;       // state image of a row
inline constexpr int imgIncomplete = 21;   // state image of a binary series row
inline constexpr int imgDamaged = 24;      // a download saved with faults

// The icon of an image number; a null icon for a number the list lacks
// (a row without a state image).
QIcon ImageIcon(int imageNumber);

// Icons of the commands on the toolbar, in the menus and in the pop-ups.
enum eCommandIcon {
    ciFetchHeaders,
    ciDownloadSelected,
    ciBinaryView,
    ciCompose,
    ciReply,
    ciForward,
    ciPrint,
    ciSave,
    ciCopy,
    ciLaunch,
    ciProperties,
    ciDelete,
    ciNewsgroups,
    ciFind,
    ciDownloadsBrowser,
};
QIcon CommandIcon(eCommandIcon command);

// The icon of a task state (0 queued, 1 running, 2 finished, 3 failed); a
// null icon for any other value.
QIcon TaskStateIcon(int state);

// The program's own icon (window icons, the about box).
QIcon ProgramIcon();

// A file's icon with the damaged image in its lower right quarter.
QIcon WithDamagedMark(const QIcon& icon);
