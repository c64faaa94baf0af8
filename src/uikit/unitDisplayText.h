#pragma once
// Our texts are 8-bit strings: names typed on this desktop are UTF-8, while
// raw 8-bit headers and old files are mostly Windows-1252. Display reads a
// text as UTF-8 when it is valid UTF-8, else as Windows-1252.

#include <QString>

#include <string>

QString DisplayText(const std::string& text);
