#pragma once
// Replacing a store pair by a compacted one, so that a crash at any moment
// leaves either the old pair or the new pair, never one file of each.
//
// The new files are staged beside the old ones ("alt.test.mdx.compacted",
// "alt.test.mwx.compacted": one directory, so each rename is one step) and
// flushed. The switch is committed by a journal ("alt.test.mdx.journal")
// that names the sizes of the staged files; only then are the staged files
// renamed over the old ones. Opening a store first finishes a switch whose
// journal is there; without a journal the staged files are leftovers of a
// compaction that never committed, and the old pair is whole.
//
// A switch that renumbers the store (a rebase) carries the new article
// number base in its journal; finishing the switch writes the base to the
// group's settings after both renames and before the journal goes. So the
// pair and the base always agree: before the journal's rename the old pair
// and the old base stand, after it every opening finishes the switch,
// base included, before it reads either.

#include <cstdint>
#include <string>

std::string StagedFileName(const std::string& file);
std::string SwitchJournalName(const std::string& indexPath);

// Finishes a committed switch of the pair at indexPath, if one is pending.
// False with error when the journal is held by a running compaction or the
// switch cannot be finished; the files are then left as they are.
bool FinishPendingSwitch(const std::string& indexPath, std::string& error);

// Removes what a compaction that never committed left beside the pair: the
// staged files and an unfinished journal. Only for a caller holding the
// pair open (and so locked): then no compaction of it is running.
bool RemoveUncommittedSwitch(const std::string& indexPath, std::string& error);

// Commits and carries out the switch to the staged pair, whose files must be
// complete and flushed and hold indexSize and bodySize bytes. The caller
// holds the old pair open (and so locked) throughout.
// newBase: the article number base of the staged pair, or -1 when it keeps
// the old pair's.
bool SwitchToStagedPair(const std::string& indexPath, int64_t indexSize, int64_t bodySize,
                        int64_t newBase, std::string& error);
