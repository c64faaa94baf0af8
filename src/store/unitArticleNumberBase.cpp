/*
 * Maps a store's index path to its account and group, then reads or writes the group's article
 * number base through that account's settings. Any store outside the News/<account>/<group>.mdx
 * shape is treated as a store with base 0.
 */
#include "store/unitArticleNumberBase.h"

#include "config/unitAccountSettings.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"

namespace {
constexpr std::string_view IndexExtension = ".mdx";

// The account and group of a group store's index path; false for any other.
bool GroupOfStore(const std::string& indexPath, std::string& account, std::string& group)
{
    const std::string newsDir = AppPaths().NewsDir;
    if (newsDir.empty() || !indexPath.starts_with(newsDir) || !indexPath.ends_with(IndexExtension))
        return false;
    // With NewsDir "/n/" and the path "/n/acc/alt.test.mdx", rest is "acc/alt.test".
    const std::string rest = indexPath.substr(newsDir.size(), indexPath.size() - newsDir.size() -
                                                                  IndexExtension.size());
    const size_t slash = rest.find(PathDelim);
    // Exactly one delimiter is allowed, and not in first place, so a deeper path or one with no
    // account is no group's store.
    if (slash == std::string::npos || slash == 0 || rest.find(PathDelim, slash + 1) != std::string::npos)
        return false;
    account = rest.substr(0, slash);
    group = rest.substr(slash + 1);
    return !group.empty();
}
}  // namespace

bool ReadArticleNumberBase(const std::string& indexPath, int64_t& base, std::string& error)
{
    base = 0;
    std::string account, group;
    // For a store that is no group's, the base stays 0 and that counts as success.
    if (!GroupOfStore(indexPath, account, group)) return true;
    const cAccountSettings settings(AccountSettingsFile(account));
    if (settings.ArticleNumberBase(group, base)) return true;
    error = settings.LastError();
    return false;
}

bool WriteArticleNumberBase(const std::string& indexPath, int64_t base, std::string& error)
{
    std::string account, group;
    if (!GroupOfStore(indexPath, account, group)) {
        // There is nothing to write for 0, since that is the base such a store has anyway.
        if (base == 0) return true;
        error = "The store " + indexPath + " is no group's: its article numbers cannot be moved";
        return false;
    }
    cAccountSettings settings(AccountSettingsFile(account));
    if (settings.SetArticleNumberBase(group, base)) return true;
    error = settings.LastError();
    return false;
}
