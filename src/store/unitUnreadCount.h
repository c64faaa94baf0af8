#pragma once
// The unread records of a store, counted from its index file alone, for
// the folder tree at start. Only the flag bytes of each record are looked
// at and the store is not opened: nothing is locked, cut or reported.

#include <cstdint>
#include <string>

// The records neither erased nor read. A damaged file counts the records
// before the damage; a file that cannot be read counts 0. False in both
// cases.
bool CountUnreadRecords(const std::string& indexPath, int32_t& unread);
