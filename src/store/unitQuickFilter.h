#pragma once
// The quick filter of the message list: the rows whose subject or author
// holds a text, blind to the case of letters (unitFoldedText). A matching
// reply keeps the rows above it, up to its conversation's first article,
// so the list still shows where it belongs; rows that match nothing and
// hold no match below them are left out.
//
// The folded subjects and authors of all rows are packed into one text the
// first time a filter is applied, so each keystroke is a single scan of
// that text instead of a walk over records all over the heap.

#include "store/unitMessageViews.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class cQuickFilter {
public:
    // Takes every row of a new build; the packed texts are made again when
    // first needed.
    void SetRows(cMessageTree&& rows);
    void Clear();
    const cMessageTree& AllRows() const { return All; }
    // The whole list, for rows appended to it; the packed texts are made
    // again when next needed.
    cMessageTree& RowsToExtend()
    {
        PackedValid = false;
        return All;
    }

    // Fills shown with the rows that match text and the rows above them, in
    // the order of the whole list. An empty text (or one of blanks) shows
    // every row.
    void Apply(std::string_view text, cMessageTree& shown);

    // The nodes of AllRows() whose subject or author holds text, ascending.
    std::vector<int32_t> MatchingNodes(std::string_view text);

private:
    void PackTexts();
    void CopyRows(const std::vector<uint8_t>& keep, cMessageTree& shown) const;

    cMessageTree All;
    // Per node: folded subject, a separator, folded author, a separator.
    std::string Packed;
    std::vector<uint32_t> Starts;  // of each node's texts in Packed, then the end
    bool PackedValid = false;
};
