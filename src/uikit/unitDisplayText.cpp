#include "uikit/unitDisplayText.h"

#include "model/unitCharset.h"

#include <QByteArray>

// Most texts are valid UTF-8 and go straight to Qt; the others take the
// core's display rule.
QString DisplayText(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
    return QString::fromStdString(DisplayUtf8(text));
}
