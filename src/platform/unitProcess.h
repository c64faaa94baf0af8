#pragma once
// Running an installed helper program. Only a program installed on the
// system is ever run: it is looked up by a fixed name (no path in it) in the
// folders of PATH, never taken from the data or downloads folders, and
// started straight with its argument vector: no shell reads the arguments.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The full path of the executable `name` in a folder of PATH that is given
// as an absolute path; empty when there is none or the name holds a '/'.
std::string FindInstalledProgram(const std::string& name);

struct cProcessRun {
    std::string Program;            // full path (FindInstalledProgram)
    std::vector<std::string> Args;  // after the program's own name
    std::string Folder;             // the working folder
    // Each line of the program's output (stdout and stderr together); a CR
    // ends a line too, so progress that rewrites one line arrives in steps.
    std::function<void(std::string_view line)> OnLine;
    // Asked several times a second while the program runs: once it says
    // true, the program is ended.
    std::function<bool()> StopRequested;
};

// Runs the program to its end. Returns its exit code; -1 with error set
// when it could not be started, was ended by a signal or stopped.
int RunInstalledProgram(const cProcessRun& run, std::string& error);
