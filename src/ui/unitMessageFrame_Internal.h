#pragma once
// What the files of the viewer pane (TfraMessageFrame) share.

#include <QString>

namespace MessageFrame {

inline QString Text(const char* s) { return QString::fromUtf8(s); }

} // namespace MessageFrame
