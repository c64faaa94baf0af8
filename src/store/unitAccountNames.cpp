/*
 * Checks names that the user types for accounts and folders, and returns a sentence for the first
 * rule broken or an empty string for a good name. NewAccountNameProblem adds two checks to the
 * plain-name rules: one against existing servers and one against any entry already in the News
 * folder.
 */
#include "store/unitAccountNames.h"

#include "store/unitInterfaceUtils.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace {

constexpr std::size_t MaxNameBytes = 255;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }

}  // namespace

std::string FolderNameProblem(const std::string& name, const std::string& kind)
{
    const std::string quoted = "\"" + name + "\"";
    if (name.empty()) return "Type a name for the " + kind + ".";
    if (std::any_of(name.begin(), name.end(), IsControl))
        return "A " + kind + " name cannot hold control characters.";
    if (name.find_first_of("/\\") != std::string::npos)
        return quoted + " cannot be a " + kind + " name: it may not hold \"/\" or \"\\\".";
    // A name made only of dots, such as "." or "..", would name the folder itself or its parent.
    if (name.find_first_not_of('.') == std::string::npos)
        return quoted + " cannot be a " + kind + " name: it must hold more than dots.";
    if (IsBlank(name.front()) || IsBlank(name.back()))
        return quoted + " cannot be a " + kind + " name: it may not begin or end with a blank.";
    // This counts bytes, not characters, so 128 two-byte UTF-8 letters make 256 bytes and are
    // refused.
    if (name.size() > MaxNameBytes)
        return "A " + kind + " name can be at most 255 bytes long.";
    return {};
}

std::string NewAccountNameProblem(const std::string& name)
{
    if (std::string problem = FolderNameProblem(name, "server"); !problem.empty()) return problem;
    for (const std::string& account : ListServers())
        if (account.size() == name.size() && strncasecmp(account.data(), name.data(), name.size()) == 0)
            return "A server named \"" + account + "\" exists already; choose another name.";
    // A local folder's store files live beside the account folders.
    std::error_code ec;
    // symlink_status treats a dangling link as taken too, and ec keeps a failing check from
    // throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(AppPaths().NewsDir + name, ec)))
        return "The name \"" + name + "\" is taken in the News folder; choose another name.";
    return {};
}
