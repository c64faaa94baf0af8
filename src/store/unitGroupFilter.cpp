/*
 * Holds a groups list as one block of newline-ended names plus a table of where each name starts.
 * LoadGroupNames reads the file with plain POSIX calls and fills a cGroupNames through SetText.
 * FilterGroups, a friend, reads Text and Starts directly: it scans the block for one word and
 * checks the other words only in the names that word hits.
 */
#include "store/unitGroupFilter.h"

#include "model/unitUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void cGroupNames::SetText(std::string_view text)
{
    Text.clear();
    Starts.clear();
    Text.reserve(text.size() + 1);
    Starts.push_back(0);
    size_t start = 0;
    while (start < text.size()) {
        // A CR LF pair ends the line at the CR; the LF then makes an empty line, which is skipped.
        // Example: "a\r\nbc\n" gives Text "a\nbc\n" and Starts {0, 2, 5}.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            Text.append(text.substr(start, end - start));
            Text += '\n';
            Starts.push_back(static_cast<uint32_t>(Text.size()));
        }
        start = end + 1;
    }
}

size_t cGroupNames::NameAt(size_t pos) const
{
    // This finds the last start not above pos, so the '\n' that ends a name counts as part of that
    // name. With Starts {0, 2, 5}, pos 3 finds 5 at index 2, and the function returns name 1.
    const auto next = std::upper_bound(Starts.begin(), Starts.end(), static_cast<uint32_t>(pos));
    return static_cast<size_t>(next - Starts.begin()) - 1;
}

bool LoadGroupNames(const std::string& path, cGroupNames& names, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[1 << 16];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) != 0) {
        // An interrupted read is retried; any other error leaves got negative and ends the loop.
        if (got > 0) text.append(chunk, size_t(got));
        else if (errno != EINTR) break;
    }
    // errno is taken before close, which may set it again. On failure, names is left as it was.
    const int readError = got < 0 ? errno : 0;
    close(fd);
    if (readError) {
        error = std::strerror(readError);
        return false;
    }
    names.SetText(text);
    return true;
}

std::vector<std::string> SearchWords(const std::string& text) { return SplitText(text, ' '); }

namespace {

bool ContainsAll(std::string_view name, const std::vector<std::string>& words)
{
    return std::all_of(words.begin(), words.end(),
                       [name](const std::string& w) { return name.find(w) != std::string_view::npos; });
}

}  // namespace

// One word, the longest, is searched for through the whole block (a long
// word is rarer and lets the search skip further); only the names it hits
// are tested for the other words. A hit cannot span two names: no word
// holds the '\n' that ends each one.
std::vector<uint32_t> FilterGroups(const cGroupNames& names, const std::vector<std::string>& words)
{
    std::vector<uint32_t> found;
    const auto unmatchable = [](const std::string& w) { return w.empty() || w.find('\n') != std::string::npos; };
    if (std::any_of(words.begin(), words.end(), unmatchable)) return found;
    if (words.empty()) {
        found.resize(names.size());
        for (uint32_t i = 0; i < found.size(); ++i) found[i] = i;
        return found;
    }
    const std::string& key = *std::max_element(
        words.begin(), words.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const char* text = names.Text.data();
    size_t pos = 0;
    while (pos < names.Text.size()) {
        const void* hit = memmem(text + pos, names.Text.size() - pos, key.data(), key.size());
        if (!hit) break;
        const size_t i = names.NameAt(static_cast<const char*>(hit) - text);
        if (ContainsAll(names[i], words)) found.push_back(static_cast<uint32_t>(i));
        // Resuming at the next name's start tests each name at most once and keeps found in
        // ascending order.
        pos = names.Starts[i + 1];
    }
    return found;
}
