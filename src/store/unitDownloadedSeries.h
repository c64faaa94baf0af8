#pragma once
// Which files downloaded binary series became, and how they came: the
// binary view shows that a series was downloaded (or came damaged) and
// reaches its files, the downloads browser marks damaged files, and a file
// already downloaded whole is not fetched again. Kept in
// "DownloadedSeries.txt" in the data directory, appended as series are
// decoded, one line per file: the series' message id, a tab, the file's
// path, a tab, its size, a tab, its CRC-32 in hex, a tab and its faults
// (empty when it came whole). A later line for the same path replaces an
// earlier one. Lines of the older form (id, tab, path) still read: the file
// counts as downloaded, its size and CRC unknown. Safe to call from a task
// thread and the UI thread.

#include <cstdint>
#include <string>
#include <vector>

struct cDownloadedFile {
    std::string Path;
    int64_t Size = -1;   // -1: not known (a line of the older form)
    uint32_t Crc = 0;    // of the whole file, when Size is known
    std::string Faults;  // "part 2: CRC mismatch; ...", empty when whole
};

enum class eSeriesState { NotDownloaded, Downloaded, Damaged };

// Notes the decoded files of the series whose first record has this id.
void RememberSeriesFiles(const std::string& messageId, const std::vector<cDownloadedFile>& files);
// The series' files that still exist, in the order decoded; none when the
// series was never downloaded or its files are gone.
std::vector<std::string> SeriesFiles(const std::string& messageId);
// The latest record of each file noted for the series, gone ones included.
std::vector<cDownloadedFile> SeriesRecords(const std::string& messageId);
// Damaged when every file noted for the series came with faults (whether
// the files still exist or not).
eSeriesState SeriesState(const std::string& messageId);
// The faults of the series' first damaged file; empty when none is.
std::string SeriesFaults(const std::string& messageId);
// The faults noted for the file at path, as long as it still has the noted
// size (a file saved later under the same name is not the damaged one).
std::string DownloadFaults(const std::string& path, int64_t size);
// A noted file was found whole afterwards (a PAR2 check): it loses its
// faults and takes this size and CRC. False when the path was never noted.
bool NoteDownloadWhole(const std::string& path, int64_t size, uint32_t crc);
