#include "store/unitSubscriptions.h"

#include "model/unitUtils.h"
#include "store/unitFolderOperations.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"

#include <algorithm>
#include <unordered_set>

namespace {

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

std::unordered_set<std::string> LowerSet(const cStringList& names)
{
    std::unordered_set<std::string> set;
    for (const std::string& name : names) set.insert(Lower(name));
    return set;
}

// Control bytes would not show in a message; they are written as \xNN.
std::string Visible(const std::string& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c >= ' ') out += char(c);
        else out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    }
    return out;
}

bool SubscribeGroup(const std::string& account, const std::string& group, cSubscriptionResult& result)
{
    if (std::string problem = GroupNameProblem(group); !problem.empty()) {
        result.Problems.push_back(problem);
        return false;
    }
    const std::string path = GroupStorePath(account, group);
    // The store reports its own failure.
    return FileExists(path) || cMailbox::CreateEmptyMailbox(path);
}

}  // namespace

cSubscriptionChanges SubscriptionChanges(const cStringList& before, const cStringList& after)
{
    cSubscriptionChanges changes;
    std::unordered_set<std::string> known = LowerSet(before);
    for (const std::string& name : after)
        if (known.insert(Lower(name)).second) changes.Added.push_back(name);
    const std::unordered_set<std::string> kept = LowerSet(after);
    for (const std::string& name : before)
        if (!kept.contains(Lower(name))) changes.Removed.push_back(name);
    return changes;
}

// Beyond IsPlainName, a name of dots alone is refused too: "..." is a
// legal file name but no group's, and too close to "..".
std::string GroupNameProblem(const std::string& group)
{
    const bool onlyDots = group.find_first_not_of('.') == std::string::npos;
    if (IsPlainName(group) && !onlyDots) return {};
    return "'" + Visible(group) + "' cannot be a group name: it becomes a file name, so it must not be " +
           "empty or only dots, nor hold a slash, a backslash or a control character";
}

cSubscriptionResult ApplySubscriptionChanges(const std::string& account, const cSubscriptionChanges& changes)
{
    cSubscriptionResult result;
    if (!IsPlainName(account)) {
        result.Problems.push_back("'" + Visible(account) + "' cannot be an account name");
        return result;
    }
    for (const std::string& group : changes.Added)
        if (SubscribeGroup(account, group, result)) result.Done.Added.push_back(group);
    for (const std::string& group : changes.Removed) {
        const cUnsubscribeResult removed = UnsubscribeGroup(account, group);
        if (removed.Unsubscribed) result.Done.Removed.push_back(group);
        if (!removed.Problem.empty()) result.Problems.push_back(removed.Problem);
    }
    return result;
}
