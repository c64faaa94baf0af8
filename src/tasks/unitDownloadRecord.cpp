#include "tasks/unitDownloadRecord.h"

#include "decode/unitCrc32.h"
#include "decode/unitDownloadFile.h"
#include "store/unitDownloadedSeries.h"

#include <filesystem>
#include <system_error>

namespace {

// The file's size and CRC; false when it cannot be read.
bool Checked(const std::string& path, int64_t& size, uint32_t& crc)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error || !Crc32OfFile(path, crc)) return false;
    size = static_cast<int64_t>(bytes);
    return true;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : "; ") + t;
    return out;
}

}  // namespace

void NoteSeriesDownload(const std::string& messageId, const std::vector<std::string>& files,
                        const std::vector<std::string>& faults)
{
    std::vector<cDownloadedFile> noted;
    for (const std::string& path : files) {
        cDownloadedFile file{path, -1, 0, Joined(faults)};
        if (!Checked(path, file.Size, file.Crc)) file.Size = -1;
        noted.push_back(std::move(file));
    }
    RememberSeriesFiles(messageId, noted);
}

std::string WholeDownloadPresent(const std::string& messageId)
{
    for (const cDownloadedFile& file : SeriesRecords(messageId)) {
        if (file.Size < 0 || !file.Faults.empty()) continue;
        int64_t size = -1;
        uint32_t crc = 0;
        if (Checked(file.Path, size, crc) && size == file.Size && crc == file.Crc) return file.Path;
    }
    return {};
}

void NoteFilesWhole(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        int64_t size = -1;
        uint32_t crc = 0;
        if (Checked(path, size, crc)) NoteDownloadWhole(path, size, crc);
    }
}

std::string SavedDamagedText(const std::vector<std::string>& files)
{
    std::string names;
    for (const std::string& path : files) names += (names.empty() ? "" : ", ") + BareFileName(path);
    return names.empty() ? names : ". Saved damaged: " + names;
}
