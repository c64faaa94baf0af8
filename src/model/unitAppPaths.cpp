/*
 * Keeps the one process-wide set of paths behind a mutex. SetAppPaths builds a full set outside
 * the lock and swaps it in, and AppPaths returns a copy, so a reader never sees a half-updated
 * set.
 */
#include "model/unitAppPaths.h"

#include "model/unitUtils.h"

#include <mutex>

namespace {
std::mutex gLock;
cAppPaths gPaths;
}

cAppPaths AppPaths()
{
    std::lock_guard lock(gLock);
    return gPaths;
}

void SetAppPaths(const std::string& dataDir)
{
    cAppPaths p;
    p.DataDir = AddBackslash(dataDir);
    p.NewsDir = p.DataDir + "News/";
    p.TempDir = p.DataDir + "Temp/";
    p.DownloadsDir = p.DataDir + "Downloads/";
    p.HeadersFile = p.DataDir + "Headers.txt";
    p.StatsFile = p.DataDir + "stats.txt";
    p.SignatureFile = p.DataDir + "signature.txt";
    p.OptionsFile = p.DataDir + "Options.ini";
    std::lock_guard lock(gLock);
    gPaths = p;
}
