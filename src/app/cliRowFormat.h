#pragma once
// The rows of tidora-cli "list" as text: tab-separated values or one JSON
// object per line.
//
// JSON strings are UTF-8. Our texts are 8-bit: a text that is valid UTF-8
// is taken as it is; any other is read as Windows-1252, the way the
// newsreader shows it, where the five bytes that code page leaves undefined
// read as Latin-1 (and so come out as \u0081, \u008d, ...).

#include "model/unitArticle.h"

#include <string>
#include <string_view>

enum class eRowFormat { Tsv, Json };

// One line, with its line break. binary adds the part numbers and the
// incomplete mark of a series.
std::string FormatRow(eRowFormat format, const cMessage& msg, int32_t depth, bool binary);

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);
bool IsValidUtf8(std::string_view text);
