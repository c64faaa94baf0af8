#pragma once
// cIniFile: the reader and writer of the options file and the account
// settings files. Sections in square brackets, key=value lines, section and
// key names matched without regard to letter case, integers in decimal,
// booleans written 1/0 and read true for any non-zero integer. A value held
// in double quotes reads without them; a value with leading or trailing
// blanks is written in quotes so the blanks survive.
//
// Every write goes to the disk at once: the whole file is written to a
// temporary file beside it, flushed, and renamed over the old one, so a
// crash leaves either the old file or the new one, never half of either.
// Comments, blank lines, unknown lines and the order of keys are kept.
//
// All objects open on the same path in this process share one parsed copy
// and one mutex, so they see each other's writes at once and never lose
// one; a change made on disk by someone else is noticed at the next call.

#include "model/unitStringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using cIniValues = std::vector<std::pair<std::string, std::string>>;

class cIniDocument;
class cIniText;

class cIniFile {
public:
    // Called with the operation's name and the message when a write fails
    // (the options file shows these; other callers look at the result).
    using cFailureReporter = std::function<void(const std::string& operation,
                                                const std::string& message)>;

    // A missing file reads as empty and is created by the first write. A
    // file that cannot be read gives defaults and refuses writes, so a file
    // we could not read is never overwritten.
    explicit cIniFile(const std::string& fileName);
    ~cIniFile();
    cIniFile(const cIniFile&) = delete;
    cIniFile& operator=(const cIniFile&) = delete;

    const std::string& FileName() const { return Path; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // As ReadInteger, for values past 32 bits (article numbers): a value that
    // is not a decimal integer within 64 bits reads as def.
    int64_t ReadInt64(const std::string& section, const std::string& key, int64_t def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // False (with LastError and the reporter) when the file could not be
    // rewritten or the names or value cannot be stored (a line break, a key
    // with '=' or a section name with ']'); the file is then unchanged.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
    bool WriteInt64(const std::string& section, const std::string& key, int64_t value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Key names of the section in file order (empty when it is missing).
    cStringList ReadSection(const std::string& section) const;
    // Keys with their values in file order.
    cIniValues ReadSectionValues(const std::string& section) const;
    // Section names in file order.
    cStringList ReadSections() const;

    // Removes every section of that name with all its lines.
    bool EraseSection(const std::string& section);
    // Writes several keys of one section in one rewrite, as one write per
    // pair would.
    bool WriteValues(const std::string& section, const cIniValues& values);
    bool DeleteKey(const std::string& section, const std::string& key);
    // Erases the section and writes the pairs in order, in one rewrite: as
    // an erase followed by one write per pair (a repeated key keeps its first
    // place and takes the last value), but never half done on disk.
    bool ReplaceSection(const std::string& section, const cIniValues& values);

    // The message of the last failed load or write of this file.
    std::string LastError() const;
    void SetFailureReporter(cFailureReporter reporter);

    // The bytes the file would hold now (for tests and the fuzz target).
    std::string Text() const;

private:
    // Runs use on the current content, up to date with the disk.
    void WithText(const std::function<void(const cIniText&)>& use) const;
    // Applies change to a copy of the content and rewrites the file; the
    // content changes only when the file did.
    bool Edit(const std::string& operation, const std::function<void(cIniText&)>& change);
    bool Fail(const std::string& operation, const std::string& message);

    std::string Path;
    std::shared_ptr<cIniDocument> Doc;
    cFailureReporter Reporter;
    mutable std::string LastErrorText; // guarded by the document's lock
};

// The value as it is written after "key=": quoted when blanks lead or trail.
std::string IniValueText(const std::string& value);
// The value as read from the text after "key=": trimmed, enclosing double
// quotes removed.
std::string IniValueFromText(const std::string& text);
