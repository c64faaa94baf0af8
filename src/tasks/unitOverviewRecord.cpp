#include "tasks/unitOverviewRecord.h"

#include "model/unitInternetDateTime.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <string_view>
#include <utility>

namespace {
// Blanks and control characters off both ends, in place.
void TrimInPlace(std::string& text)
{
    const std::string_view kept = TrimBlanks(text);
    if (kept.size() == text.size()) return;
    const size_t first = static_cast<size_t>(kept.data() - text.data());
    text.erase(first + kept.size());
    text.erase(0, first);
}
}  // namespace

cOverviewExtras PrepareOverviewRecord(cXOverBlock& record)
{
    cOverviewExtras extras;
    DecodeEncodedWordsInPlace(record.From);
    DecodeEncodedWordsInPlace(record.Subject);
    TrimInPlace(record.MessageID);
    // NormalizeReferences trims the value itself.
    record.References = NormalizeReferences(record.References, extras.ThreadDepth);
    extras.Date = ParseInternetDate(record.Date);
    return extras;
}

// The texts are swapped, not moved: the record is parsed into again and
// keeps the message's old buffers, so a long fetch allocates little.
void MessageFromPreparedRecord(cXOverBlock& record, const cOverviewExtras& extras,
                               const std::string& identity, cMessage& msg)
{
    msg.ArticleNumber = record.Number;
    msg.Size = record.Bytes;
    msg.From.swap(record.From);
    msg.FromName = StripEnclosing(AddressName(msg.From), '"');
    msg.FromEmail = AddressEmail(msg.From);
    msg.Subject.swap(record.Subject);
    msg.MessageID.swap(record.MessageID);
    msg.Date = extras.Date;
    msg.HasBody = 0;
    msg.FromMe = msg.From == identity ? 1 : 0;
    msg.References.swap(record.References);
    msg.ThreadDepth = extras.ThreadDepth;
    if (msg.ThreadDepth == 0)
        msg.ThreadPath.assign(msg.MessageID);
    else
        msg.ThreadPath.assign(msg.References).append(1, ' ').append(msg.MessageID);
}

void MessageFromOverview(const cXOverBlock& record, const std::string& identity, cMessage& msg)
{
    cXOverBlock copy = record;
    const cOverviewExtras extras = PrepareOverviewRecord(copy);
    MessageFromPreparedRecord(copy, extras, identity, msg);
}
