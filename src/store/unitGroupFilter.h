#pragma once
// An account's groups list ("Groups.txt") held in memory, and the quick
// search of the subscribed groups dialog over it. A server can carry well
// over 100,000 groups and the search runs at every pause in typing, so the
// names sit in one block of text and a search scans that block.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class cGroupNames {
public:
    // The lines of text (ended by CR LF, CR or LF) in their order; empty
    // lines name no group and are left out.
    void SetText(std::string_view text);
    size_t size() const { return Starts.empty() ? 0 : Starts.size() - 1; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](size_t i) const
    {
        return std::string_view(Text).substr(Starts[i], Starts[i + 1] - Starts[i] - 1);
    }

private:
    friend std::vector<uint32_t> FilterGroups(const cGroupNames&, const std::vector<std::string>&);
    // Which name the byte at position pos of Text belongs to.
    size_t NameAt(size_t pos) const;

    // Every name followed by '\n'; no name holds one.
    std::string Text;
    // Where each name starts in Text, and one past the end of the last.
    std::vector<uint32_t> Starts;
};

// Reads the groups list file; false with the system's reason when it
// cannot be read.
bool LoadGroupNames(const std::string& path, cGroupNames& names, std::string& error);

// The words of a search text: the pieces between single blanks as they
// stand, so a leading blank or two blanks in a row give an empty word; a
// trailing empty piece is dropped.
std::vector<std::string> SearchWords(const std::string& text);

// The positions, in list order, of the names that contain every word as a
// substring (letter case counts). No name contains the empty text, so a
// search with an empty word finds nothing; no words at all find every name.
std::vector<uint32_t> FilterGroups(const cGroupNames& names, const std::vector<std::string>& words);
