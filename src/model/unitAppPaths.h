#pragma once
// The process-wide directories and files, set once at start-up (or by a
// test) and read from any thread. Every directory path ends with '/'.

#include <string>

struct cAppPaths {
    std::string DataDir;
    std::string NewsDir;
    std::string TempDir;
    std::string DownloadsDir;
    std::string HeadersFile;
    std::string StatsFile;
    std::string SignatureFile;
    std::string OptionsFile;
};

// A copy of the current paths; cheap enough for the rare callers.
cAppPaths AppPaths();
// Derives every path from the data directory (which gets its trailing '/').
void SetAppPaths(const std::string& dataDir);
