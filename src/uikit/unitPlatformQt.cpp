/*
 * Implements the platform interface with Qt: message boxes, locale formats, the UTC offset, the
 * trash and opening with the desktop. Message boxes always run on the UI thread, and a calling
 * worker thread waits until the box closes. Locale formats are copied from the system QLocale with
 * time zone fields removed and separators narrowed to single ASCII characters.
 */
#include "uikit/unitPlatformQt.h"

#include "uikit/unitOpenFile.h"
#include "uikit/unitQtStrings.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QThread>

namespace {
QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QMessageBox::Icon ToQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return QMessageBox::Ok;
    case MsgButtons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}
}

void cQtPlatform::RunOnUiThread(const std::function<void()>& fn)
{
    // On a worker thread the call blocks until fn has run on the UI thread, which lets
    // ShowMessage's lambda write answer by reference.
    if (QThread::currentThread() == qApp->thread())
        fn();
    else
        QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

MsgAnswer cQtPlatform::ShowMessage(const std::string& text, const std::string& caption,
                                   MsgIcon icon, MsgButtons buttons)
{
    MsgAnswer answer = MsgAnswer::OK;
    RunOnUiThread([&] {
        QMessageBox box(ToQtIcon(icon), FromStd(caption), FromStd(text), ToQtButtons(buttons),
                        QApplication::activeWindow());
        switch (box.exec()) {
        case QMessageBox::Cancel: answer = MsgAnswer::Cancel; break;
        case QMessageBox::Yes: answer = MsgAnswer::Yes; break;
        case QMessageBox::No: answer = MsgAnswer::No; break;
        // Ok, and any other result the box returns, becomes OK.
        default: answer = MsgAnswer::OK; break;
        }
    });
    return answer;
}

// Drops each unquoted t, the time zone field, along with the spaces before it, then drops leading
// spaces. For example, "h:mm:ss AP t" becomes "h:mm:ss AP" and "t HH:mm" becomes "HH:mm"; a t
// inside quotes stays.
std::string WithoutTimeZone(const std::string& format)
{
    std::string result;
    bool quoted = false;
    for (const char c : format) {
        if (c == '\'') quoted = !quoted;
        if (quoted || c != 't') {
            result += c;
            continue;
        }
        while (!result.empty() && result.back() == ' ') result.pop_back();
    }
    const size_t first = result.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : result.substr(first);
}

cLocaleFormats cQtPlatform::Locale() const
{
    const QLocale locale = QLocale::system();
    cLocaleFormats f;
    f.ShortDateFormat = Utf8Bytes(locale.dateFormat(QLocale::ShortFormat));
    f.LongDateFormat = Utf8Bytes(locale.dateFormat(QLocale::LongFormat));
    f.ShortTimeFormat = WithoutTimeZone(Utf8Bytes(locale.timeFormat(QLocale::ShortFormat)));
    f.LongTimeFormat = WithoutTimeZone(Utf8Bytes(locale.timeFormat(QLocale::LongFormat)));
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // A separator that is not one ASCII character falls back to '.' for decimals and a space for
    // groups, e.g. a no-break space group separator becomes ' '.
    f.DecimalSeparator = dec.size() == 1 && dec[0].unicode() < 128 ? char(dec[0].unicode()) : '.';
    f.ThousandSeparator = group.size() == 1 && group[0].unicode() < 128 ? char(group[0].unicode()) : ' ';
    return f;
}

int cQtPlatform::LocalUtcOffsetMinutes() const
{
    // Seconds become minutes, truncating toward zero: 19800 gives 330 and -12600 gives -210.
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

bool cQtPlatform::MoveToRecycleBin(const std::string& path)
{
    // Qt's move to the trash; false when the file could not be moved.
    return QFile::moveToTrash(FromStd(path));
}

bool cQtPlatform::OpenWithShell(const std::string& target)
{
    return OpenWithDesktop(target);
}
