#pragma once
// NZB files: the list of a binary post's files, each with the message ids of
// its segments, so the files can be fetched by id whether or not their
// headers were ever fetched. The file comes from outside: it is read by a
// real XML parser that loads no external entity or DTD, refuses entity
// declarations (no entity expansion beyond the five predefined ones) and
// keeps within fixed bounds. A file that breaks a rule is refused whole with
// its line and the reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct cNzbSegment {
    int32_t Number = 0;     // from 1
    int64_t Bytes = 0;      // as the NZB gives it (0: not given)
    std::string MessageID;  // with its angle brackets
    bool operator==(const cNzbSegment&) const = default;
};

struct cNzbFile {
    std::string Poster;
    int64_t Date = 0;  // seconds since 1970-01-01 UTC
    std::string Subject;
    std::vector<std::string> Groups;
    std::vector<cNzbSegment> Segments;  // ordered by number, no number twice
    bool operator==(const cNzbFile&) const = default;
};

struct cNzb {
    std::vector<cNzbFile> Files;
};

struct cNzbLimits {
    uint64_t MaxFileBytes = 64ull << 20;
    size_t MaxFiles = 10000;
    int32_t MaxSegmentsPerFile = 100000;  // also the highest segment number
    size_t MaxGroupsPerFile = 100;
    size_t MaxTextLength = 4096;  // an attribute or the text of an element
};

// Parses an NZB; false with error set to "line N: reason" when it is
// refused, and nzb left empty.
bool ParseNzb(std::string_view text, cNzb& nzb, std::string& error, const cNzbLimits& limits = {});
// ParseNzb of a file, refused unread when it is larger than the bound.
bool ReadNzbFile(const std::string& path, cNzb& nzb, std::string& error, const cNzbLimits& limits = {});

// The NZB text (UTF-8). Texts that are not UTF-8 are read as Windows-1252,
// control bytes that XML cannot carry become blanks. Every id must be
// sendable; otherwise false with error naming it.
bool WriteNzb(const cNzb& nzb, std::string& text, std::string& error);

// True when the file's subject names a PAR2 file (".par2" in a quoted name
// or at the end of a word).
bool IsPar2Subject(std::string_view subject);
