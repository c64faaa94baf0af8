#pragma once
// news: and nntp: links as the desktop hands them to the program:
//   news:group.name            a group on the user's own server
//   news:local@domain          an article by its message id
//   news://host[:port]/...     the same on a named server (or the server alone)
//   nntp://host[:port]/group[/number]
// The parts become a group name (a file name in the data directory), a
// message id (sent to a server) and a server address, so anything that
// could not be one is refused with the reason, never guessed at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct cNewsUrl {
    // Empty: the user's own server (the account chosen in the program).
    std::string Host;
    // 0: whatever port the account uses.
    int Port = 0;
    // Empty for an article by message id and for a server alone.
    std::string Group;
    // With its angle brackets; empty unless the link names an article by id.
    std::string MessageID;
    // An nntp link's article number in Group; 0 when none is named.
    int64_t ArticleNumber = 0;
};

// The parts of link, or nothing with the reason in error (a phrase that
// follows "cannot be opened: ").
std::optional<cNewsUrl> ParseNewsUrl(std::string_view link, std::string& error);
