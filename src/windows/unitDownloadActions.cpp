/*
 * Carries out renaming and deleting of downloaded files and reports each outcome in the platform's
 * message boxes. RenameDownloadedFile first checks the new name, then renames without replacing,
 * and turns each result into either the new path or a shown error. DeleteDownloadedFiles asks once
 * and sends each path to the trash. Only after a second Yes does it remove the rest with
 * std::remove. It returns just the paths that are gone, so the caller can drop those rows and keep
 * the others.
 */
#include "windows/unitDownloadActions.h"

#include "model/unitBidiControls.h"
#include "model/unitDownloadFiles.h"
#include "platform/unitPlatform.h"

#include <cstdio>

namespace {

const char* const RenameFailed = "Renaming of file failed!";

// Messages show only the part after the last slash. A path without a slash is shown whole.
std::string ShownName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return WithVisibleBidiControls(slash == std::string::npos ? path : path.substr(slash + 1));
}

void ReportRenameFailure(const std::string& reason)
{
    Platform().ShowMessage(std::string(RenameFailed) + "\n\n" + reason, "Rename", MsgIcon::Error,
                           MsgButtons::OK);
}

std::string NamesList(const std::vector<std::string>& paths)
{
    std::string list;
    // Each name starts on its own line, so the list can be appended straight after a sentence.
    for (const std::string& path : paths) list += "\n" + ShownName(path);
    return list;
}

// Deletes for good: files and links, and folders only when empty.
// Deletes for good: files and links, and folders only when empty. What
// went is added to `gone`; returns what is left.
std::vector<std::string> DeleteForGood(const std::vector<std::string>& paths, std::vector<std::string>& gone)
{
    std::vector<std::string> left;
    // Each path goes into exactly one of the two lists, depending on whether std::remove returned
    // 0.
    for (const std::string& path : paths)
        (std::remove(path.c_str()) == 0 ? gone : left).push_back(path);
    return left;
}

} // namespace

std::string RenameDownloadedFile(const std::string& folder, const std::string& oldName,
                                 const std::string& newName)
{
    // A refused name is reported and nothing on disk is touched.
    if (const std::string problem = RenameNameProblem(newName); !problem.empty()) {
        ReportRenameFailure(problem);
        return {};
    }
    const std::string target = folder + newName;
    std::string error;
    // Every enumerator returns inside the switch. The return after it only covers a value outside
    // the enum.
    switch (RenameNoReplace(folder + oldName, target, error)) {
    case eRenameResult::Renamed: return target;
    case eRenameResult::TargetExists:
        ReportRenameFailure("A file named \"" + ShownName(newName) + "\" exists already; it is left as it is.");
        return {};
    case eRenameResult::Failed: ReportRenameFailure(error); return {};
    }
    return {};
}

std::vector<std::string> DeleteDownloadedFiles(const std::vector<std::string>& paths)
{
    const std::string question =
        "Are you certain you want to erase " + std::to_string(paths.size()) + " file(s)?";
    if (Platform().ShowMessage(question, "Delete comfirmation", MsgIcon::Question, MsgButtons::YesNo) !=
        MsgAnswer::Yes)
        return {};
    std::vector<std::string> gone, notTrashed;
    // Walks the paths from last to first, so gone and notTrashed hold them in reverse of the given
    // order.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        (Platform().MoveToRecycleBin(*it) ? gone : notTrashed).push_back(*it);
    // When everything went to the trash, no second question is asked.
    if (notTrashed.empty()) return gone;
    const std::string forGood = std::to_string(notTrashed.size()) +
                                " file(s) could not be moved to the trash (the desktop may have none):" +
                                NamesList(notTrashed) + "\n\nDelete them for good? This cannot be undone.";
    // On No, the files that would not go to the trash stay, and only the ones already trashed are
    // returned.
    if (Platform().ShowMessage(forGood, "Delete comfirmation", MsgIcon::Warning, MsgButtons::YesNo) !=
        MsgAnswer::Yes)
        return gone;
    const std::vector<std::string> left = DeleteForGood(notTrashed, gone);
    if (!left.empty())
        Platform().ShowMessage("These could not be deleted:" + NamesList(left), "Delete", MsgIcon::Error,
                               MsgButtons::OK);
    return gone;
}
