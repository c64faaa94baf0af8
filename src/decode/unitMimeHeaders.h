#pragma once
// Lines and header lines of an article or of one MIME part: the values and
// parameters the parser needs beside GetHeaderValue.

#include "model/unitStringList.h"

#include <string>
#include <string_view>

std::string LowerCase(std::string_view text);
bool ContainsText(std::string_view text, std::string_view part);
bool StartsWithNoCase(std::string_view text, std::string_view key);

// Replaces `lines` by the lines of `text`, split at CR LF, CR or LF (the
// string-list rules), without a pass per character.
void SplitLinesInto(std::string_view text, cStringList& lines);

// Index of the first line at or after `start` that begins with `marker`
// (case-sensitive); an empty marker finds the first empty line. lines.size()
// when there is none.
size_t FindLineStartingWith(const cStringList& lines, std::string_view marker, size_t start);

// The file name of a single-part article: the filename parameter of
// "Content-Disposition:", else the name parameter of "Content-Type:" (RFC
// 2231 forms included), else the text after a "name=" anywhere. Plain
// values are unquoted and decoded like a part's file name.
std::string NameParameter(const cStringList& headers);

// The file name of a MIME part as NameParameter finds it; with a
// "Content-ID:" followed by 0x01, "cid:" and the id.
std::string PartFileName(const cStringList& headers);

// The fields of an article or a part that steer the parse; the three main
// values lower-cased, the parameters as written (RFC 2231 decoded).
struct cMimeFields {
    std::string ContentType, Disposition, Encoding;
    std::string Charset, Boundary;
    // "format=flowed", and "delsp=yes" with it (RFC 3676).
    bool Flowed = false, DelSp = false;
};
cMimeFields ReadMimeFields(const cStringList& headers);
