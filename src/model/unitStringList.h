#pragma once
// A string list: ordered 8-bit text lines whose text form is every line
// followed by CR LF; setting the text splits at CR LF, CR or LF.

#include <string>
#include <string_view>
#include <vector>

using cStringList = std::vector<std::string>;

std::string ListText(const cStringList& list);
cStringList ListFromText(std::string_view text);
void SetListText(cStringList& list, std::string_view text);
// Bytes of the text form, computed without building it.
size_t ListTextLength(const cStringList& list);
