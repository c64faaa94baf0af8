#pragma once
// cIniText: the parsed lines of an INI file, with lookups and edits that
// keep every line they do not touch byte for byte (comments, blank lines,
// unknown lines, key order, the file's line breaks). No disk access: the
// file object (unitIniFile) adds loading, locking and the safe rewrite.

#include "config/unitIniFile.h"

#include <string>
#include <string_view>
#include <vector>

class cIniText {
public:
    cIniText() = default;
    explicit cIniText(std::string_view bytes) { Parse(bytes); }

    // Lines split at CR LF, CR or LF; the break style of the first line is
    // used for lines added later (CR LF for an empty file).
    void Parse(std::string_view bytes);
    std::string Serialize() const;

    // The value of the first such key in the first such section, or null.
    const std::string* Find(const std::string& section, const std::string& key) const;
    bool HasSection(const std::string& section) const;
    cStringList Keys(const std::string& section) const;
    cIniValues Values(const std::string& section) const;
    cStringList Sections() const;

    // Edits; the names and value must have passed CheckStorable.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    bool Erase(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);
    void ReplaceSection(const std::string& section, const cIniValues& values);

    // Empty when section, key and value can be written and read back as
    // they are; otherwise what stands in the way.
    static std::string CheckStorable(const std::string& section, const std::string& key,
                                     const std::string& value);

private:
    enum class LineKind { Other, Section, Key };
    struct cLine {
        std::string Raw;   // the line as in the file, without its break
        LineKind Kind = LineKind::Other;
        std::string Name;  // section name or key name, trimmed
        std::string Value; // key value as read (trimmed, quotes removed)
    };

    static cLine ParseLine(std::string raw);
    static cLine KeyLine(const std::string& key, const std::string& value);
    static cLine SectionLine(const std::string& section);
    // Index of the header of the first section of that name, or npos.
    size_t SectionStart(const std::string& section) const;
    // One past the last line belonging to the section starting at start.
    size_t SectionEnd(size_t start) const;
    // Where a new key of the section goes: after its last key line.
    size_t InsertPoint(size_t start) const;
    size_t FindKey(size_t start, const std::string& key) const;
    void AppendSection(const std::string& section);

    std::vector<cLine> Lines;
    std::string Break = "\r\n";
    bool EndsWithBreak = true;
    bool Bom = false; // a UTF-8 byte order mark before the first line
};
