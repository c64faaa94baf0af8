#pragma once
// The part counter of a binary post's subject, in the forms posting tools
// write: `[1/7] - "manual.pdf" yEnc (1/4) 250016` (set counter, quoted name,
// part counter, file size), `name.zip (03/12)`, `[1/3] name.zip`,
// `name.bin - part 1 of 4`, `name [3 of 12]`. Also the file name a subject
// names, for proposing names of things made from a series.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Stands in for the two numbers of a part counter in a series key.
inline constexpr const char* PartPlaceholder = "(%Korvu_Part)";
// A counter that announces more parts than this is not believed: no
// posting tool cuts a file that finely, and a mistaken counter would make a
// row that waits for parts that never come.
inline constexpr int32_t MaxSeriesParts = 20000;

// Takes the run of digits of `s` ending at 1-based position `p` (going
// towards the start). `p` moves to the character before the run. On a run
// that fits 32 bits: `number` gets its value, the run's positions in `key`
// are replaced by PartPlaceholder, and the result is true. Otherwise false,
// `key` unchanged.
bool ReplaceTrailingNumber(std::string_view s, std::string& key, int& p, int32_t& number);

// Finds the part counter of a subject: "(p/q)", "[p/q]", "[p of q]",
// "(p of q)" or "p of q", outside quotes. The last one is the part counter
// (a size or text after it is no counter); a first one in brackets followed
// by " - " counts the files of a set and is never the part counter. Replies
// ("Re:", "Re[2]:", "AW:") and counters outside 1 <= part <= total <=
// MaxSeriesParts (description posts numbered 0 among them) are no parts.
// `key` is the subject with the part counter's two numbers replaced by
// PartPlaceholder, so all parts of one file share it and files of one set
// keep theirs apart; it is only meaningful when the result is true.
bool DetectPartNumbers(std::string_view subject, std::string& key, int32_t& part, int32_t& total);

// The file name a subject names: its quoted name, else the word that looks
// like a file name (a name, a dot, an extension) nearest before the part
// counter, else the first such word after it, else any quoted text. Empty
// when there is none.
std::string SubjectFileName(std::string_view subject);

// The name of several series together: the file name their subjects name
// when they agree, else the longest start all those names share up to a
// blank, dot, hyphen or underscore ("holiday" for holiday.part01.rar and
// holiday.par2), else the first series' file name. A subject that names no
// file is used itself. Empty only without subjects.
std::string SeriesFileName(const std::vector<std::string>& subjects);
