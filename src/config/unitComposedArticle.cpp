#include "config/unitComposedArticle.h"

#include "config/unitOutgoingSettings.h"
#include "model/unitDateFormat.h"
#include "model/unitNewsUtils.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

int64_t AttachedBytes(const std::vector<std::string>& files)
{
    int64_t total = 0;
    for (const auto& file : files) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file, ec);
        if (!ec) total += int64_t(bytes);
    }
    return total;
}

}  // namespace

void FillComposedMessage(cMessage& msg, const cComposedFields& fields)
{
    if (!msg.HasLists()) CreateMessageLists(&msg);
    msg.Subject = fields.Subject;
    msg.From = fields.From;
    msg.FromName = AddressName(fields.From);
    msg.FromEmail = AddressEmail(fields.From);
    msg.Newsgroups = fields.Newsgroups;
    msg.References = fields.References;
    msg.Date = LocalNow();
    msg.FromMe = msg.HasBody = msg.Read = 1;
    *msg.Attachments = fields.Attachments;
    msg.HasAttachments = fields.Attachments.empty() ? 0 : 1;
    msg.ServerName = fields.Account;
    if (msg.MessageID.empty()) msg.MessageID = NewMessageID();
    msg.ThreadPath = fields.References.empty() ? msg.MessageID
                                               : fields.References + " " + msg.MessageID;
    // The last line break of the text ends the last line; it adds none.
    std::string body = fields.Body;
    if (!body.empty() && body.back() == '\n') body.pop_back();
    if (!body.empty() && body.back() == '\r') body.pop_back();
    *msg.Body = ListFromText(body);
    msg.Headers->clear();
    BuildHeaderBlock(msg, *msg.Headers);
    const int64_t size = int64_t(ListTextLength(*msg.Headers)) + int64_t(ListTextLength(*msg.Body)) +
                         AttachedBytes(fields.Attachments);
    msg.Size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

cMessageRef ComposeMessage(const cComposedFields& fields)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    FillComposedMessage(*msg, fields);
    return msg;
}
