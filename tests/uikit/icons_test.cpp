// The icon set: every image number the windows use and every task state
// draws something (the drawings are compiled in, so even a desktop without
// an icon theme shows them), and numbers the list lacks give no icon.

#include "uikit/unitIcons.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// True when the icon paints at least one visible pixel at size x size.
bool PaintsSomething(const QIcon& icon, int size)
{
    const QImage image = icon.pixmap(size, size).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

}

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void numberedImagesAndTaskStatesAllDraw()
    {
        for (int number : {imgServer, imgGroup, imgTasks, imgAttachment, imgRoot, imgLocalFolder,
                           imgUnread, imgRead, imgFromMe, imgIncomplete, imgDamaged})
            QVERIFY2(PaintsSomething(ImageIcon(number), 16), qPrintable(QString::number(number)));
        for (int state = 0; state <= 3; ++state)
            QVERIFY2(PaintsSomething(TaskStateIcon(state), 16), qPrintable(QString::number(state)));
        QVERIFY(PaintsSomething(ProgramIcon(), 32));
    }

    // Every command of the toolbar and the menus has an icon, even with no theme.
    void everyCommandDraws()
    {
        for (int command = ciFetchHeaders; command <= ciDownloadsBrowser; ++command) {
            const QIcon icon = CommandIcon(static_cast<eCommandIcon>(command));
            QVERIFY2(!icon.isNull(), qPrintable(QString::number(command)));
            QVERIFY2(PaintsSomething(icon, 16), qPrintable(QString::number(command)));
            QVERIFY2(PaintsSomething(icon, 24), qPrintable(QString::number(command)));
        }
    }

    void numbersOutsideTheListGiveNoIcon()
    {
        for (int number : {-1, 0, 7, 17, 20, 22})
            QVERIFY2(ImageIcon(number).isNull(), qPrintable(QString::number(number)));
        QVERIFY(TaskStateIcon(4).isNull());
        QVERIFY(TaskStateIcon(-1).isNull());
    }

    // Our own drawings, so a desktop without a theme never shows gaps.
    void drawingsAreInTheResources()
    {
        (void)ImageIcon(imgRoot);  // loads the resources
        for (const char* name : {"server", "group", "tasks", "attachment", "root", "local-folder",
                                 "unread", "read", "from-me", "incomplete", "damaged", "task-queued",
                                 "task-running", "task-finished", "task-failed", "program",
                                 "cmd-fetch-headers", "cmd-download-selected", "cmd-binary-view",
                                 "cmd-compose", "cmd-reply", "cmd-forward", "cmd-print", "cmd-save",
                                 "cmd-copy", "cmd-launch", "cmd-properties", "cmd-delete",
                                 "cmd-newsgroups", "cmd-find", "cmd-downloads-browser"}) {
            const QString path = QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name));
            QVERIFY2(PaintsSomething(QIcon(path), 16), qPrintable(path));
        }
    }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
