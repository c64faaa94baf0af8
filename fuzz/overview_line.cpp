// Arbitrary bytes as one line of an XOVER reply: no crash, and a line that
// parses gives a record within bounds whose fields, joined again, parse to
// the same record.

#include "nntp/unitOverviewLine.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Same(const cXOverBlock& a, const cXOverBlock& b)
{
    return a.Number == b.Number && a.Bytes == b.Bytes && a.Subject == b.Subject &&
           a.From == b.From && a.Date == b.Date && a.MessageID == b.MessageID &&
           a.References == b.References;
}

bool HasTab(const std::string& text) { return text.find('\t') != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    cXOverBlock record;
    if (!ParseOverviewLine(line, record)) return 0;
    if (record.Number < 1 || record.Bytes < 0) __builtin_trap();
    if (HasTab(record.Subject) || HasTab(record.From) || HasTab(record.Date) ||
        HasTab(record.MessageID) || HasTab(record.References))
        __builtin_trap();
    const std::string joined = std::to_string(record.Number) + "\t" + record.Subject + "\t" +
                               record.From + "\t" + record.Date + "\t" + record.MessageID + "\t" +
                               record.References + "\t" + std::to_string(record.Bytes);
    cXOverBlock again;
    if (!ParseOverviewLine(joined, again) || !Same(record, again)) __builtin_trap();
    return 0;
}
