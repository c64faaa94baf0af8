// Arbitrary bytes as an INI file: parsing, reading every key, edits and the
// text written back must never crash, and must keep these promises:
// - writing back is stable (parse, write, parse gives the same sections and
//   values, and writing again gives the same bytes);
// - an edit reads back as written and leaves every other section alone;
// - the file object reads and rewrites the same content through the disk.

#include "config/unitIniFile.h"
#include "config/unitIniText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// Lengths are compared first so that strncasecmp over a.size() covers both whole names: "Main"
// matches "MAIN", but "Main" does not match "Mains".
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A written value is expected to read back as it would after one pass through file text and
// parsing, which need not be byte for byte the value given.
std::string ExpectedRead(const std::string& value) { return IniValueFromText(IniValueText(value)); }

// Only a's sections are walked, so a section that exists only in b goes unchecked; the section
// named like except, in any letter case, is skipped.
void CheckSameContent(const cIniText& a, const cIniText& b, const std::string& except)
{
    for (const std::string& section : a.Sections()) {
        if (SameName(section, except)) continue;
        Check(a.Values(section) == b.Values(section), "other sections unchanged");
    }
}

void CheckWriteBackIsStable(const cIniText& text)
{
    // The second serialization must equal the first, which makes the written form a fixed point;
    // the input bytes themselves may differ from it.
    const std::string bytes = text.Serialize();
    const cIniText again(bytes);
    Check(again.Serialize() == bytes, "writing back twice gives the same bytes");
    Check(again.Sections() == text.Sections(), "sections survive writing back");
    CheckSameContent(text, again, "");
    for (const std::string& section : text.Sections())
        for (auto& [key, value] : text.Values(section)) {
            const std::string* found = text.Find(section, key);
            Check(found != nullptr, "every listed key is found");
        }
}

void CheckEdits(const cIniText& text, const std::string& section, const std::string& key,
                const std::string& value)
{
    // A non-empty message from CheckStorable means the triple cannot be stored, so there is
    // nothing to promise about it.
    if (!cIniText::CheckStorable(section, key, value).empty()) return;
    // Each edit works on a copy so that text stays the unchanged baseline for CheckSameContent.
    cIniText edited = text;
    edited.Set(section, key, value);
    const std::string* found = edited.Find(section, key);
    Check(found && *found == ExpectedRead(value), "a written value reads back");
    CheckSameContent(text, edited, section);
    const cIniText reread(edited.Serialize());
    found = reread.Find(section, key);
    Check(found && *found == ExpectedRead(value), "a written value survives the file");

    cIniText replaced = text;
    // For key "Size" this expects two entries, Size=2 then Other; for key "other" all three names
    // match, leaving one entry named "other" with value "2".
    replaced.ReplaceSection(section, {{key, "1"}, {"Other", value}, {key, "2"}});
    const cIniValues values = replaced.Values(section);
    Check(values.size() == (SameName(key, "Other") ? 1u : 2u), "replaced section holds its keys");
    Check(values[0].first == key && values[0].second == "2",
          "a repeated key keeps its first place and takes the last value");
    CheckSameContent(text, replaced, section);

    Check(replaced.Erase(section) && !replaced.HasSection(section), "erased section is gone");
    CheckSameContent(text, replaced, section);
}

// The same through a file on disk (in memory where the system has it).
void CheckFile(const std::string& bytes, const std::string& section, const std::string& key,
               const std::string& value)
{
    // The path is built once per process, and the pid keeps parallel fuzzing processes from
    // sharing a file.
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/fuzz_ini_parser_" + std::to_string(getpid()) + ".ini";
    // The temporary stream is flushed and closed at the end of this statement, before cIniFile
    // opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    {
        // The block ends ini's lifetime before the file is removed.
        cIniFile ini(path);
        const cIniText parsed(bytes);
        Check(ini.Text() == parsed.Serialize(), "the file reads as the bytes parse");
        for (const std::string& s : ini.ReadSections())
            for (const std::string& k : ini.ReadSection(s)) {
                // The results are ignored; only the conversion of every listed value is exercised.
                ini.ReadInteger(s, k, 0);
                ini.ReadBool(s, k, false);
            }
        if (ini.WriteString(section, key, value))
            Check(cIniText(ini.Text()).Find(section, key) != nullptr, "file write is seen");
    }
    std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The three strings and the flag are taken from the front of the input; whatever is left
    // becomes the INI text.
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    const std::string value = input.ConsumeRandomLengthString(80);
    const bool throughFile = input.ConsumeBool();
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const cIniText text(bytes);
    CheckWriteBackIsStable(text);
    CheckEdits(text, section, key, value);
    if (throughFile) CheckFile(bytes, section, key, value);
    return 0;
}
