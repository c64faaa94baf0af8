#pragma once
// Lines and header lines of an article or of one MIME part: the values and
// parameters the parser needs beside GetHeaderValue.

#include "model/unitStringList.h"

#include <string>
#include <string_view>

std::string LowerCase(std::string_view text);
bool ContainsText(std::string_view text, std::string_view part);

// Replaces `lines` by the lines of `text`, split at CR LF, CR or LF (the
// string-list rules), without a pass per character.
void SplitLinesInto(std::string_view text, cStringList& lines);

// Index of the first line at or after `start` that begins with `marker`
// (case-sensitive); an empty marker finds the first empty line. lines.size()
// when there is none.
size_t FindLineStartingWith(const cStringList& lines, std::string_view marker, size_t start);

// The "name=" parameter of a single-part article: the text after the first
// "name=" (any case) of the first header line holding one, cut before ";",
// unquoted and decoded like a part's file name.
std::string NameParameter(const cStringList& headers);

// The file name of a MIME part from "filename" or else "name", decoded; with
// a "Content-ID:" followed by 0x01, "cid:" and the id.
std::string PartFileName(const cStringList& headers);

// The charset parameter of the "Content-Type:" field (continuation lines
// included); empty when there is none.
std::string CharsetParameter(const cStringList& headers);
