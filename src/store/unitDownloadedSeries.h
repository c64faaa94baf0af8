#pragma once
// Which files a downloaded binary series became, so the binary view shows
// that a series was downloaded and reaches its files. Kept in
// "DownloadedSeries.txt" in the data directory: one line per file, the
// series' message id, a tab and the file's path, appended as series are
// decoded. Safe to call from a task thread and the UI thread.

#include <string>
#include <vector>

// Notes the decoded files of the series whose first record has this id.
void RememberSeriesFiles(const std::string& messageId, const std::vector<std::string>& files);
// The series' files that still exist, in the order decoded; none when the
// series was never downloaded or its files are gone.
std::vector<std::string> SeriesFiles(const std::string& messageId);
// True when files were noted for the series (whether they still exist or not).
bool SeriesDownloaded(const std::string& messageId);
