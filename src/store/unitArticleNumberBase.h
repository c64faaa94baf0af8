#pragma once
// Where a group store keeps its article number base (unitMailboxRecord.h):
// the key "ArticleNumberBase" in the group's section of its account's
// "Settings.ini". A group store is the pair News/<account>/<group>.mdx; any
// other store (a local folder) has the base 0 and no place for another.

#include <cstdint>
#include <string>

// The base of the store at indexPath: 0 when the key is missing or the
// store is no group's. False with error when the key holds no number.
bool ReadArticleNumberBase(const std::string& indexPath, int64_t& base, std::string& error);
// Writes the key; for a store that is no group's only the base 0 can be
// kept (nothing is written). False with error when the write fails.
bool WriteArticleNumberBase(const std::string& indexPath, int64_t base, std::string& error);
