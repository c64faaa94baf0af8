#include "nntp/unitOverviewLine.h"

#include "model/unitArticleNumber.h"
#include "model/unitUtils.h"

namespace {

constexpr size_t OverviewFields = 7;

// The first seven fields; false when the line has fewer. As with SplitText,
// an empty piece after the last TAB does not count as a field.
bool SplitOverviewLine(std::string_view line, std::string_view (&fields)[OverviewFields])
{
    size_t start = 0;
    for (size_t n = 0; n < OverviewFields; ++n) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            if (start == line.size() || n + 1 < OverviewFields) return false;
            fields[n] = line.substr(start);
            return true;
        }
        fields[n] = line.substr(start, tab - start);
        start = tab + 1;
    }
    return true;
}

}  // namespace

bool ParseOverviewLine(std::string_view line, cXOverBlock& record, bool* numberTooLarge)
{
    if (numberTooLarge) *numberTooLarge = false;
    std::string_view f[OverviewFields];
    if (!SplitOverviewLine(line, f)) return false;
    const eArticleNumberParse number = ParseArticleNumber(f[0], record.Number);
    if (numberTooLarge) *numberTooLarge = number == anTooLarge;
    if (number != anOk || record.Number < 1) return false;
    if (!TryStrToInt(f[6], record.Bytes) || record.Bytes < 0) return false;
    record.Subject.assign(f[1]);
    record.From.assign(f[2]);
    record.Date.assign(f[3]);
    record.MessageID.assign(f[4]);
    record.References.assign(f[5]);
    return true;
}
