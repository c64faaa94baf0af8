/*
 * Verifies and repairs downloaded files with the installed par2 program, one PAR2 set at a time.
 * Par2Sets groups the PAR2 files of the task's list by set name, and every other file in the list
 * goes to each run as a data file. Before a set runs, the file names its PAR2 files declare are
 * read, and each must be a plain name. The run's output lines drive the progress and the log, and
 * its exit code and parsed verdict settle Result. A verified or repaired set clears the damage
 * notes of its named files and removes the numbered backups the run left in the downloads folder.
 */
#include "tasks/unitTask_Par2.h"

#include "decode/unitDownloadFile.h"
#include "decode/unitPar2Names.h"
#include "model/unitAppPaths.h"
#include "platform/unitProcess.h"
#include "tasks/unitArticleListener.h"
#include "tasks/unitDownloadRecord.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>

namespace {

// Each character goes through unsigned char so tolower never gets a negative value from a high
// byte; set names compare case-blind this way.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "set.vol03+04.par2" and "set.par2" share "set"; empty when not a PAR2 name.
std::string SetName(const std::string& path)
{
    // Example: "Set.vol03+04.PAR2" lowers to "set.vol03+04.par2", loses ".par2" and then
    // ".vol03+04", giving "set"; a ".vol" part with no '+' after it stays in the name.
    std::string name = Lower(BareFileName(path));
    if (!EndsWith(name, ".par2")) return {};
    name.resize(name.size() - 5);
    const size_t vol = name.rfind(".vol");
    if (vol != std::string::npos && name.find('+', vol) != std::string::npos) name.resize(vol);
    return name;
}

// Plural(1, "block") gives "1 block"; Plural(3, "more recovery block") gives "3 more recovery
// blocks".
std::string Plural(long n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// A folder that cannot be read yields an empty set: the error_code form of the iterator sets error
// and ends at once instead of throwing.
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// "walkset.bin.1" is a backup of "walkset.bin"; empty when name is none.
std::string BackupOf(const std::string& name)
{
    // The text after the last dot must be non-empty digits: "a.b.12" gives "a.b", while "x.bin",
    // ".1" and "x." give empty.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    const bool digits = std::all_of(name.begin() + long(dot) + 1, name.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
    return digits ? name.substr(0, dot) : std::string();
}

}  // namespace

// The map is keyed by the lowercased set name, so sets come out in that order and files of one set
// that differ only in letter case stay together.
std::vector<std::vector<std::string>> Par2Sets(const std::vector<std::string>& files)
{
    std::map<std::string, std::vector<std::string>> sets;
    for (const auto& f : files)
        if (const std::string set = SetName(f); !set.empty()) sets[set].push_back(f);
    std::vector<std::vector<std::string>> out;
    for (auto& [set, members] : sets) {
        // The main file (no ".vol") first, then the smallest volumes.
        std::stable_sort(members.begin(), members.end(), [](const std::string& a, const std::string& b) {
            return BareFileName(a).size() < BareFileName(b).size();
        });
        out.push_back(std::move(members));
    }
    return out;
}

void cTask_Par2::SetFiles(std::vector<std::string> files) { Files = std::move(files); }

std::string cTask_Par2::RowDescription() const
{
    return GetDescription() + (Files.empty() ? "" : ": " + BareFileName(Files.front()));
}

bool cTask_Par2::BeginOperations()
{
    SetState(tsRunning);
    // When a source is set, it supplies the list at start and replaces what SetFiles gave.
    if (Source) Files = Source();
    const auto sets = Par2Sets(Files);
    // Every file without a PAR2 name is passed to the run of every set, not only its own.
    std::copy_if(Files.begin(), Files.end(), std::back_inserter(DataFiles),
                 [](const std::string& f) { return SetName(f).empty(); });
    const std::string program = FindInstalledProgram(ProgramName);
    // A missing program is an error only when there is a set to check; with no set the task ends
    // without an error.
    if (sets.empty()) {
        LogText("No PAR2 file among the downloads: nothing to verify", lkTask);
    } else if (program.empty()) {
        ReportError("The par2 program is not installed: the downloads were not verified");
    } else {
        for (const auto& set : sets) CheckSet(program, set);
    }
    Terminate();
    return !ErrorFlag;
}

void cTask_Par2::CheckSet(const std::string& program, const std::vector<std::string>& set)
{
    // A stop request skips this and the remaining sets; results of earlier sets stay.
    if (AbortRequested()) return;
    std::vector<std::string> names;
    // set.front() is the main file by Par2Sets' order; a set with an unreadable PAR2 file or a
    // non-plain name is not run and counts as Failed.
    if (NamesStayInFolder(set, names)) Run(program, set.front(), names);
    else Result = ePar2Outcome::Failed;
}

// A repair writes the files the set names: each must be a plain name.
bool cTask_Par2::NamesStayInFolder(const std::vector<std::string>& set, std::vector<std::string>& named)
{
    for (const auto& file : set) {
        std::vector<std::string> names;
        std::string error;
        // One unreadable PAR2 file refuses the whole set, even if its other files read well.
        if (!ReadPar2FileNames(file, names, error)) {
            ReportError(error);
            return false;
        }
        for (const auto& name : names)
            if (!IsPlainFileName(name)) {
                ReportError(BareFileName(file) + " names a file outside the downloads folder: \"" + name +
                            "\"; the set was not used");
                return false;
            }
        named.insert(named.end(), names.begin(), names.end());
    }
    return true;
}

void cTask_Par2::Run(const std::string& program, const std::string& par2File, const std::vector<std::string>& names)
{
    const std::string set = BareFileName(par2File);
    SetProgressMax(100);
    SetStatus("Verifying " + set + "...");
    LogText("Verifying " + set, lkTask);
    cPar2Output output;
    cProcessRun run;
    run.Program = program;
    run.Folder = AppPaths().DownloadsDir;
    // "--" ends par2's options, so a file name starting with '-' is taken as a name.
    run.Args = {"repair", "--", par2File};
    run.Args.insert(run.Args.end(), DataFiles.begin(), DataFiles.end());
    run.OnLine = [this, &output](std::string_view line) { TakeLine(output, line); };
    run.StopRequested = [this] { return AbortRequested(); };
    std::string error;
    // The folder is listed before the run so that RemoveRepairBackups touches only names the run
    // created.
    const std::set<std::string> before = FolderNames(run.Folder);
    const int code = RunInstalledProgram(run, error);
    FlushProgress();
    Conclude(set, output, code, error);
    // Only a verified or repaired set leads to AfterWhole, with every name its PAR2 files declare.
    if (Result == ePar2Outcome::Verified || Result == ePar2Outcome::Repaired) AfterWhole(before, names);
}

// The set's files are whole: downloads noted as damaged are no longer, and
// the backups of a repair go.
void cTask_Par2::AfterWhole(const std::set<std::string>& before, const std::vector<std::string>& names)
{
    RemoveRepairBackups(before);
    std::vector<std::string> whole;
    for (const auto& name : names) whole.push_back(AppPaths().DownloadsDir + name);
    NoteFilesWhole(whole);
    OnUiThread([] {
        if (auto* listener = ArticleListener()) listener->OnDownloadsChanged();
    });
}

// par2 keeps each file it repaired as "name.1" ("name.2" when that is
// taken). The backups this run made of the download's own files go; any
// other file stays.
void cTask_Par2::RemoveRepairBackups(const std::set<std::string>& before)
{
    std::set<std::string> downloaded;
    for (const auto& f : DataFiles) downloaded.insert(BareFileName(f));
    for (const auto& name : FolderNames(AppPaths().DownloadsDir)) {
        // Example: "walkset.bin.1" absent before the run, with "walkset.bin" among DataFiles, is
        // removed; a backup that existed before, or one of a file outside DataFiles, stays.
        if (before.count(name) || !downloaded.count(BackupOf(name))) continue;
        std::error_code error;
        if (std::filesystem::remove(AppPaths().DownloadsDir + name, error))
            LogText("Removed the backup " + name, lkTask);
    }
}

void cTask_Par2::TakeLine(cPar2Output& output, std::string_view line)
{
    // A line that parses as a step with a percentage moves the progress; any other line is logged
    // as received and kept as LastLine for the failure text.
    if (const auto step = output.Take(line)) {
        Step = step->first;
        Progress(step->second);
        return;
    }
    LastLine = line;
    LogText(LastLine, lkReceived);
}

void cTask_Par2::ShowProgress(int64_t value)
{
    // The value is counted against the maximum of 100 that Run sets.
    SetProgressAndStatus(static_cast<int32_t>(value), Step + ": " + std::to_string(value) + "%");
}

// par2 ends with 0 when the files are whole (verified or repaired), 1 when
// a repair was possible but not done, 2 when it is not possible.
void cTask_Par2::Conclude(const std::string& set, const cPar2Output& output, int exitCode,
                          const std::string& runError)
{
    const cPar2Verdict& v = output.Verdict();
    // Result starts as Failed, so every path below that sets nothing else ends as a failure.
    Result = ePar2Outcome::Failed;
    // A negative code means the program did not run or finish; runError holds the reason.
    if (exitCode < 0) return ReportError(runError);
    // Exit code 0 is not enough alone: the verdict must also say repaired or all correct,
    // otherwise the generic error at the end is reported.
    if (exitCode == 0 && (v.Repaired || v.AllCorrect)) {
        Result = v.Repaired ? ePar2Outcome::Repaired : ePar2Outcome::Verified;
        const std::string text = set + (v.Repaired ? ": repaired" : ": verified, all files are correct");
        LogText(text, lkTask);
        SetStatus(text);
        return;
    }
    if (v.RepairImpossible) {
        Result = ePar2Outcome::NotRepairable;
        std::string text = set + ": cannot be repaired";
        // A count below 0 is unknown and is left out of the text.
        if (v.MissingBlocks() >= 0)
            text += ", " + Plural(v.MissingBlocks(), "block") + " of " + std::to_string(v.DataBlocks) +
                    " missing";
        if (v.RecoveryBlocksNeeded >= 0)
            text += ", " + Plural(v.RecoveryBlocksNeeded, "more recovery block") + " needed";
        LogText(text, lkTask);
        return ReportError(text);
    }
    ReportError(set + ": par2 ended with code " + std::to_string(exitCode) +
                (LastLine.empty() ? "" : " (" + LastLine + ")"));
}
