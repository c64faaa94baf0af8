#include "uikit/unitDisplayText.h"

#include <QByteArray>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unused
// codes keep their Latin-1 control meaning.
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString FromWindows1252(const std::string& text)
{
    QString result;
    result.reserve(qsizetype(text.size()));
    for (unsigned char c : text)
        result += QChar(c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c));
    return result;
}

}

QString DisplayText(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
    return FromWindows1252(text);
}
