#pragma once
// The rows of tidora-cli "list" as text: tab-separated values or one JSON
// object per line.
//
// JSON strings are UTF-8, through the newsreader's display rule
// (DisplayUtf8): the five bytes Windows-1252 leaves undefined come out as
// \u0081, \u008d, ...

#include "store/unitHeaderTable.h"

#include <string>
#include <string_view>

enum class eRowFormat { Tsv, Json };

// One line for a record of the table, with its line break. binary adds the
// part numbers and the incomplete mark of a series.
std::string FormatRow(eRowFormat format, const cHeaderTable& table, int32_t record, int32_t depth,
                      bool binary);

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);
