#pragma once
// Our 8-bit strings and Qt's: text typed on this desktop is UTF-8, and file
// system paths are the bytes the system takes (which need not be UTF-8).
// Texts from articles and files are shown through DisplayText instead.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

inline std::string Utf8Bytes(const QString& text) { return text.toUtf8().toStdString(); }
inline QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
