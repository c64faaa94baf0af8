#pragma once
// The record of series downloads (store/unitDownloadedSeries) as the tasks
// keep it: each decoded file noted with its size, its CRC and the series'
// faults; a file that came whole found again in the downloads folder; files
// a later check found whole. Each reads the files it names whole, so call
// it on a task thread.

#include <string>
#include <vector>

// Notes the files a series download saved with the series' faults (none:
// the files came whole).
void NoteSeriesDownload(const std::string& messageId, const std::vector<std::string>& files,
                        const std::vector<std::string>& faults);
// A file of the series that came whole and is still in the downloads folder
// with the size and CRC it came with; empty when there is none.
std::string WholeDownloadPresent(const std::string& messageId);
// Files a check found whole: those noted lose their faults.
void NoteFilesWhole(const std::vector<std::string>& paths);

// What follows a damaged series' faults in the logs: ". Saved damaged: "
// and the files' names; empty when no file was saved.
std::string SavedDamagedText(const std::vector<std::string>& files);
