#include "store/unitDownloadedSeries.h"

#include "model/unitAppPaths.h"
#include "model/unitUtils.h"

#include <fstream>
#include <map>
#include <mutex>

namespace {

const char* const SeriesFileName = "DownloadedSeries.txt";

struct cSeriesFiles {
    std::mutex Lock;
    std::string DataDir;  // the data directory the map was read from
    std::map<std::string, std::vector<std::string>> Files;
};

cSeriesFiles& Registry()
{
    static cSeriesFiles registry;
    return registry;
}

// Tabs and line breaks would break the file's lines.
bool Storable(const std::string& text) { return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos; }

// Reads the file again when the data directory changed. Caller holds the lock.
void Load(cSeriesFiles& r)
{
    const std::string dataDir = AppPaths().DataDir;
    if (r.DataDir == dataDir) return;
    r.DataDir = dataDir;
    r.Files.clear();
    std::ifstream in(dataDir + SeriesFileName, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0 && tab + 1 < line.size())
            r.Files[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
}

} // namespace

void RememberSeriesFiles(const std::string& messageId, const std::vector<std::string>& files)
{
    if (!Storable(messageId)) return;
    cSeriesFiles& r = Registry();
    std::lock_guard guard(r.Lock);
    Load(r);
    std::ofstream out(r.DataDir + SeriesFileName, std::ios::binary | std::ios::app);
    for (const std::string& file : files) {
        if (!Storable(file)) continue;
        r.Files[messageId].push_back(file);
        out << messageId << '\t' << file << '\n';
    }
}

std::vector<std::string> SeriesFiles(const std::string& messageId)
{
    cSeriesFiles& r = Registry();
    std::vector<std::string> noted;
    {
        std::lock_guard guard(r.Lock);
        Load(r);
        const auto found = r.Files.find(messageId);
        if (found != r.Files.end()) noted = found->second;
    }
    std::erase_if(noted, [](const std::string& file) { return !FileExists(file); });
    return noted;
}

bool SeriesDownloaded(const std::string& messageId)
{
    cSeriesFiles& r = Registry();
    std::lock_guard guard(r.Lock);
    Load(r);
    return r.Files.count(messageId) != 0;
}
