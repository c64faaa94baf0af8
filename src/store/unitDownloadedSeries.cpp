/*
 * Keeps an in-memory index of the series file log for the current data directory; it is loaded
 * under a single lock and loaded again when the data directory changes. ByPath holds the latest
 * record of each path, and PathsById holds the paths noted under each message id. Every change is
 * applied to the maps and also appended as one line to the file, so the file only grows and the
 * last line for a path wins on the next read. Each public call takes the lock before touching the
 * maps.
 */
#include "store/unitDownloadedSeries.h"

#include "model/unitAppPaths.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace {

const char* const SeriesFileName = "DownloadedSeries.txt";

struct cNoted {
    std::string Id;
    cDownloadedFile File;
};

struct cSeriesFiles {
    std::mutex Lock;
    std::string DataDir;  // the data directory the maps were read from
    std::map<std::string, cNoted> ByPath;
    // Paths in the order noted; a path noted again for another series is
    // that series' only (ByPath tells).
    std::map<std::string, std::vector<std::string>> PathsById;
};

// There is one registry for the process, built on first use.
cSeriesFiles& Registry()
{
    static cSeriesFiles registry;
    return registry;
}

// Tabs and line breaks would break the file's lines.
bool Storable(const std::string& text) { return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos; }

std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

template <class tNumber>
bool ParseNumber(const std::string& text, tNumber& value, int base)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Refuses empty text and anything after the number, so "12x" is not read as 12.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "id TAB path [TAB size TAB crc TAB faults]"; false for a line that holds
// no id and path.
bool ParseLine(const std::string& line, std::string& id, cDownloadedFile& file)
{
    const std::vector<std::string> fields = SplitText(line, '\t');
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) return false;
    id = fields[0];
    file.Path = fields[1];
    // Size and CRC are kept only as a pair: if either is missing or bad, both fall back to
    // unknown.
    const bool checked = fields.size() >= 4 && ParseNumber(fields[2], file.Size, 10) && file.Size >= 0 &&
                         ParseNumber(fields[3], file.Crc, 16);
    if (!checked) {
        file.Size = -1;
        file.Crc = 0;
    }
    if (fields.size() >= 5) file.Faults = fields[4];
    return true;
}

std::string LineOf(const std::string& id, const cDownloadedFile& file)
{
    char crc[9] = "";
    // Nine bytes hold eight hex digits and the terminator. A CRC of 0x1a2b is written as 00001a2b,
    // and nothing is written while the size is unknown.
    if (file.Size >= 0) std::snprintf(crc, sizeof crc, "%08x", file.Crc);
    return id + '\t' + file.Path + '\t' + (file.Size >= 0 ? std::to_string(file.Size) : std::string()) + '\t' +
           crc + '\t' + file.Faults + '\n';
}

// Caller holds the lock.
void Take(cSeriesFiles& r, const std::string& id, const cDownloadedFile& file)
{
    r.ByPath[file.Path] = cNoted{id, file};
    // Each path is listed once per id. A path later noted under another id stays in the old list,
    // and RecordsOf drops it there by comparing the id in ByPath.
    std::vector<std::string>& paths = r.PathsById[id];
    if (std::find(paths.begin(), paths.end(), file.Path) == paths.end()) paths.push_back(file.Path);
}

// Reads the file again when the data directory changed. Caller holds the lock.
void Load(cSeriesFiles& r)
{
    const std::string dataDir = AppPaths().DataDir;
    // If the directory is the same, the maps are already current. A missing file leaves them
    // empty.
    if (r.DataDir == dataDir) return;
    r.DataDir = dataDir;
    r.ByPath.clear();
    r.PathsById.clear();
    std::ifstream in(dataDir + SeriesFileName, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::string id;
        cDownloadedFile file;
        if (ParseLine(line, id, file)) Take(r, id, file);
    }
}

void Append(cSeriesFiles& r, const std::string& id, cDownloadedFile file)
{
    file.Faults = OneLine(file.Faults);
    Take(r, id, file);
    // The file is opened again for each line, in append mode.
    std::ofstream(r.DataDir + SeriesFileName, std::ios::binary | std::ios::app) << LineOf(id, file);
}

// The latest records of the series' files. Caller holds the lock.
std::vector<cDownloadedFile> RecordsOf(cSeriesFiles& r, const std::string& id)
{
    Load(r);
    std::vector<cDownloadedFile> records;
    const auto found = r.PathsById.find(id);
    if (found == r.PathsById.end()) return records;
    for (const std::string& path : found->second)
        if (const cNoted& noted = r.ByPath.at(path); noted.Id == id) records.push_back(noted.File);
    return records;
}

std::vector<cDownloadedFile> Records(const std::string& id)
{
    cSeriesFiles& r = Registry();
    std::lock_guard guard(r.Lock);
    return RecordsOf(r, id);
}

}  // namespace

void RememberSeriesFiles(const std::string& messageId, const std::vector<cDownloadedFile>& files)
{
    // An id that cannot be stored notes nothing, not even in memory.
    if (!Storable(messageId)) return;
    cSeriesFiles& r = Registry();
    std::lock_guard guard(r.Lock);
    Load(r);
    for (const cDownloadedFile& file : files)
        if (Storable(file.Path)) Append(r, messageId, file);
}

std::vector<std::string> SeriesFiles(const std::string& messageId)
{
    std::vector<std::string> present;
    // Each file is checked on disk after Records has let go of the lock.
    for (const cDownloadedFile& file : Records(messageId))
        if (FileExists(file.Path)) present.push_back(file.Path);
    return present;
}

std::vector<cDownloadedFile> SeriesRecords(const std::string& messageId) { return Records(messageId); }

eSeriesState SeriesState(const std::string& messageId)
{
    const std::vector<cDownloadedFile> records = Records(messageId);
    if (records.empty()) return eSeriesState::NotDownloaded;
    // A single whole file is enough for the series to count as Downloaded.
    const bool damaged = std::all_of(records.begin(), records.end(), [](const auto& f) { return !f.Faults.empty(); });
    return damaged ? eSeriesState::Damaged : eSeriesState::Downloaded;
}

std::string SeriesFaults(const std::string& messageId)
{
    for (const cDownloadedFile& file : Records(messageId))
        if (!file.Faults.empty()) return file.Faults;
    return {};
}

std::string DownloadFaults(const std::string& path, int64_t size)
{
    cSeriesFiles& r = Registry();
    std::lock_guard guard(r.Lock);
    Load(r);
    const auto found = r.ByPath.find(path);
    // A path that was never noted, or that now has another size, has no faults to report.
    if (found == r.ByPath.end() || found->second.File.Size != size) return {};
    return found->second.File.Faults;
}

bool NoteDownloadWhole(const std::string& path, int64_t size, uint32_t crc)
{
    cSeriesFiles& r = Registry();
    std::lock_guard guard(r.Lock);
    Load(r);
    const auto found = r.ByPath.find(path);
    if (found == r.ByPath.end()) return false;
    // This is a copy because Append replaces this map entry while the id is still needed.
    const cNoted noted = found->second;
    const cDownloadedFile& was = noted.File;
    // If the file is already noted as whole with the same size and CRC, no line is added.
    if (was.Faults.empty() && was.Size == size && was.Crc == crc) return true;
    Append(r, noted.Id, cDownloadedFile{path, size, crc, {}});
    return true;
}
