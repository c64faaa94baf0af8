#pragma once
// cTask_Par2: after a set of downloads that holds PAR2 files, verifies the
// files of each PAR2 set among them and, where needed and possible, repairs
// them with the par2 program installed on the system (never a program that
// came with the downloads). It runs in the downloads folder with the set's
// main PAR2 file, and the other downloaded files named too, so a file that
// landed under a changed name is still scanned for its blocks. The log says
// whether the files were verified or repaired, or how many blocks are
// missing. Once the files are whole, the backups par2 made of the files it
// repaired are removed (the PAR2 files stay), and downloads noted as
// damaged are noted whole. A PAR2 file that names a file outside its folder is refused
// before anything runs. The task needs no connection, and has no server:
// queued with one, it would be handed the connection of the download
// before it and keep it.

#include "tasks/unitPar2Output.h"
#include "tasks/unitTask.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

enum class ePar2Outcome { NotRun, Verified, Repaired, NotRepairable, Failed };

class cTask_Par2 : public cTask {
public:
    // The downloaded files, all in the downloads folder.
    void SetFiles(std::vector<std::string> files);
    // ... or where to take them from when the task starts (the downloads
    // queued before it).
    void SetFilesSource(std::function<std::vector<std::string>()> source) { Source = std::move(source); }
    bool BeginOperations() override;
    std::string GetDescription() const override { return "Verify and repair"; }
    std::string RowDescription() const override;

    // Of the last set checked.
    ePar2Outcome Outcome() const { return Result; }

    // The program's fixed name, looked up on PATH.
    static constexpr const char* ProgramName = "par2";

protected:
    void ShowProgress(int64_t value) override;

private:
    void CheckSet(const std::string& program, const std::vector<std::string>& set);
    // named: the files the set names.
    bool NamesStayInFolder(const std::vector<std::string>& set, std::vector<std::string>& named);
    void Run(const std::string& program, const std::string& par2File, const std::vector<std::string>& names);
    // before: the downloads folder's names before par2 ran.
    void AfterWhole(const std::set<std::string>& before, const std::vector<std::string>& names);
    void RemoveRepairBackups(const std::set<std::string>& before);
    void Conclude(const std::string& set, const cPar2Output& output, int exitCode, const std::string& runError);
    void TakeLine(cPar2Output& output, std::string_view line);

    std::vector<std::string> Files;
    std::vector<std::string> DataFiles;  // the files that are not PAR2 files
    std::function<std::vector<std::string>()> Source;
    std::string Step;
    std::string LastLine;
    ePar2Outcome Result = ePar2Outcome::NotRun;
};

// The PAR2 sets among files: each set's files (its main file first), by
// the name they share before ".par2" or ".volN+M.par2".
std::vector<std::vector<std::string>> Par2Sets(const std::vector<std::string>& files);
