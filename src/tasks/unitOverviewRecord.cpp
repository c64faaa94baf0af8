#include "tasks/unitOverviewRecord.h"

#include "model/unitInternetDateTime.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <string_view>

namespace {
std::string Trimmed(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return std::string(text.substr(first, last - first));
}
}  // namespace

void MessageFromOverview(const cXOverBlock& record, const std::string& identity, cMessage& msg)
{
    msg.ArticleNumber = record.Number;
    msg.Size = record.Bytes;
    msg.From = DecodeEncodedWords(record.From);
    msg.FromName = StripEnclosing(AddressName(msg.From), '"');
    msg.FromEmail = AddressEmail(msg.From);
    msg.Subject = DecodeEncodedWords(record.Subject);
    // One trimmed id for both fields: a reply's References name it without
    // blanks, so the thread path must too.
    msg.MessageID = Trimmed(record.MessageID);
    msg.Date = ParseInternetDate(record.Date);
    msg.HasBody = 0;
    msg.FromMe = msg.From == identity ? 1 : 0;
    msg.References = NormalizeReferences(Trimmed(record.References), msg.ThreadDepth);
    msg.ThreadPath =
        msg.ThreadDepth == 0 ? msg.MessageID : msg.References + " " + msg.MessageID;
}
