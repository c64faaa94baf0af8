#pragma once
// A download that saved a damaged file fails the command that made it,
// naming the file and its faults, whatever else went right.

#include "app/cliCommands.h"

#include <string>
#include <vector>

// For each file still noted as damaged: "tidora-cli: damaged file PATH:
// FAULTS" on stderr. Returns ceFailed when there was one, else code.
int ReportDamagedFiles(cCliContext& ctx, const std::vector<std::string>& files, int code);
