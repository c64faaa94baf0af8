/*
 * Converts between a line list and its CR LF text. ListText reserves ListTextLength bytes first,
 * so appending never reallocates. ListFromText goes the other way; empty text gives no lines, and
 * a final break adds no empty line.
 */
#include "model/unitStringList.h"

size_t ListTextLength(const cStringList& list)
{
    size_t n = 0;
    for (const auto& line : list) n += line.size() + 2;
    return n;
}

std::string ListText(const cStringList& list)
{
    std::string text;
    text.reserve(ListTextLength(list));
    for (const auto& line : list) {
        text += line;
        text += "\r\n";
    }
    return text;
}

cStringList ListFromText(std::string_view text)
{
    cStringList list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            list.emplace_back(text.substr(start));
            break;
        }
        list.emplace_back(text.substr(start, end - start));
        // A CR followed by LF is one break, and a lone CR or LF also ends a line: "a\r\r\nb" gives
        // "a", "", "b".
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return list;
}

void SetListText(cStringList& list, std::string_view text) { list = ListFromText(text); }
