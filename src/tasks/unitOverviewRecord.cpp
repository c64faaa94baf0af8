#include "tasks/unitOverviewRecord.h"

#include "model/unitInternetDateTime.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <string_view>
#include <utility>

namespace {
std::string Trimmed(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return std::string(text.substr(first, last - first));
}
}  // namespace

cOverviewExtras PrepareOverviewRecord(cXOverBlock& record)
{
    cOverviewExtras extras;
    record.From = DecodeEncodedWords(record.From);
    record.Subject = DecodeEncodedWords(record.Subject);
    record.MessageID = Trimmed(record.MessageID);
    record.References = NormalizeReferences(Trimmed(record.References), extras.ThreadDepth);
    extras.Date = ParseInternetDate(record.Date);
    return extras;
}

void MessageFromPreparedRecord(cXOverBlock&& record, const cOverviewExtras& extras,
                               const std::string& identity, cMessage& msg)
{
    msg.ArticleNumber = record.Number;
    msg.Size = record.Bytes;
    msg.From = std::move(record.From);
    msg.FromName = StripEnclosing(AddressName(msg.From), '"');
    msg.FromEmail = AddressEmail(msg.From);
    msg.Subject = std::move(record.Subject);
    msg.MessageID = std::move(record.MessageID);
    msg.Date = extras.Date;
    msg.HasBody = 0;
    msg.FromMe = msg.From == identity ? 1 : 0;
    msg.References = std::move(record.References);
    msg.ThreadDepth = extras.ThreadDepth;
    msg.ThreadPath =
        msg.ThreadDepth == 0 ? msg.MessageID : msg.References + " " + msg.MessageID;
}

void MessageFromOverview(const cXOverBlock& record, const std::string& identity, cMessage& msg)
{
    cXOverBlock copy = record;
    const cOverviewExtras extras = PrepareOverviewRecord(copy);
    MessageFromPreparedRecord(std::move(copy), extras, identity, msg);
}
