#pragma once
// NZB files and the tasks: an NZB becomes download tasks for the account's
// server, and series of a group's binary view become an NZB. Both front
// ends (the window and tidora-cli) go through here.

#include "decode/unitNzb.h"
#include "model/unitArticle.h"
#include "tasks/unitTask.h"

#include <memory>
#include <string>
#include <vector>

class cMailbox;

// One task per file of the NZB, in its order, and when the NZB holds PAR2
// files a PAR2 check of what they downloaded after them. A file already
// downloaded whole is skipped by its task (cTask_FetchNzbFile).
std::vector<std::shared_ptr<cTask>> NzbDownloadTasks(const std::string& account, const cNzb& nzb,
                                                     bool showWindow);

// The series of the store's binary view whose first record is numbered
// `number` (incomplete series too); null when there is none.
cMessageRef SeriesHeadedBy(cMailbox& store, int64_t number);

// One NZB file per series (heads with their parts, as the binary view makes
// them), from the records of the group's store: each part found becomes a
// segment with its number in the series, its record's size and message id.
bool SeriesToNzb(cMailbox& store, const std::string& group, const std::vector<cMessageRef>& series, cNzb& nzb,
                 std::string& error);
