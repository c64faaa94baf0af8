/*
 * Builds the article record the user wrote and the fields a reply or forward starts with.
 * FillComposedMessage copies cComposedFields into a cMessage whose lists exist, then derives the
 * sender's name and address, the thread path, the body lines, the header block and the size.
 * ComposeMessage only wraps it around a new record. StartReply and StartForward both go through
 * StartFollowUp, which combines PrefixedSubject, ReplyNewsgroups and QuotedArticle with the
 * source's account and that account's identity.
 */
#include "config/unitComposedArticle.h"

#include "config/unitOptionKeys.h"
#include "config/unitOutgoingSettings.h"
#include "model/unitCharset.h"
#include "model/unitDateFormat.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

// A file that cannot be sized (gone, no access) adds 0 rather than failing the compose, so the
// size is a lower bound in that case.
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
    // Attachments, Body and Headers are dereferenced below, so the lists must exist first.
    if (!msg.HasLists()) CreateMessageLists(&msg);
    msg.Subject = DisplayUtf8(fields.Subject);
    msg.From = DisplayUtf8(fields.From);
    msg.FromName = AddressName(msg.From);
    msg.FromEmail = AddressEmail(msg.From);
    msg.Newsgroups = fields.Newsgroups;
    msg.References = fields.References;
    msg.Date = LocalNow();
    msg.FromMe = msg.HasBody = msg.Read = 1;
    *msg.Attachments = fields.Attachments;
    msg.HasAttachments = fields.Attachments.empty() ? 0 : 1;
    msg.ServerName = fields.Account;
    if (msg.MessageID.empty()) msg.MessageID = NewMessageID(msg.FromEmail);
    // Needs the id set just above. References "<a@x> <b@x>" with id "<c@y>" gives "<a@x> <b@x>
    // <c@y>"; a new article's path is its own id.
    msg.ThreadPath = fields.References.empty() ? msg.MessageID
                                               : fields.References + " " + msg.MessageID;
    // The last line break of the text ends the last line; it adds none.
    std::string body = DisplayUtf8(fields.Body);
    // Only one break is dropped: "text\r\n" becomes "text", while "text\n\n" becomes "text\n",
    // keeping the deliberate empty last line.
    if (!body.empty() && body.back() == '\n') body.pop_back();
    if (!body.empty() && body.back() == '\r') body.pop_back();
    *msg.Body = ListFromText(body);
    // Cleared so that filling a saved draft again does not keep its earlier headers next to the
    // new ones.
    msg.Headers->clear();
    BuildHeaderBlock(msg, *msg.Headers);
    // Headers and body count as text, attachments by their size on disk. The sum is capped because
    // Size is 32-bit: 3 GiB of attachments reads as INT32_MAX.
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

// ---- Starting a reply or a forward

namespace {

// The unsigned cast keeps bytes 0x80 and above out, so UTF-8 letters are never trimmed; only bytes
// up to space and DEL are.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7F'; }

std::string Trimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlankOrControl(text[start])) ++start;
    while (end > start && IsBlankOrControl(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// ASCII only; other bytes pass unchanged, which is enough for "poster" and the prefixes.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string JoinedLines(const cStringList& lines)
{
    std::string text;
    // No break after the last line: {"a", "b"} gives "a\nb".
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

cComposedFields StartFollowUp(const cMessage& source, const std::string& prefix)
{
    cComposedFields fields;
    fields.Account = source.ServerName;
    fields.From = OwnIdentity(source.ServerName);
    fields.Subject = PrefixedSubject(source.Subject, prefix);
    fields.Newsgroups = ReplyNewsgroups(source);
    fields.References = source.ThreadPath;
    // With the option off the body starts empty.
    if (OptionKeys::InsertQuotedArticle.Read()) fields.Body = JoinedLines(QuotedArticle(source));
    return fields;
}

} // namespace

std::string PrefixedSubject(const std::string& subject, const std::string& prefix)
{
    // Trailing blanks are dropped for the comparison only: prefix "Re: " matches "re:x", but the
    // full prefix is what gets added.
    std::string bare = prefix;
    while (!bare.empty() && bare.back() == ' ') bare.pop_back();
    if (!bare.empty() && Lowered(subject).starts_with(Lowered(bare))) return subject;
    return prefix + subject;
}

// Trimmed and lowered, so " Poster " also counts.
bool FollowupToPoster(const cMessage& source) { return Lowered(Trimmed(source.FollowupTo)) == "poster"; }

std::string ReplyNewsgroups(const cMessage& source)
{
    // A blank Followup-To and "poster" both fall back to Newsgroups.
    if (Trimmed(source.FollowupTo).empty() || FollowupToPoster(source)) return source.Newsgroups;
    return source.FollowupTo;
}

bool IsSignatureSeparator(const std::string& line) { return Trimmed(line) == "--"; }

cStringList QuoteArticleLines(const cStringList& body, const std::string& attribution,
                              const std::string& quotePrefix)
{
    cStringList lines = {attribution, quotePrefix};
    for (const auto& line : body) {
        // The first separator ends the quote; nothing after it, signature included, is quoted.
        if (IsSignatureSeparator(line)) break;
        lines.push_back(quotePrefix + line);
    }
    lines.emplace_back();
    return lines;
}

cStringList QuotedArticle(const cMessage& source)
{
    // Stands in for a record whose body list is absent, so the attribution and prefix lines are
    // still produced.
    static const cStringList none;
    return QuoteArticleLines(source.Body ? *source.Body : none, BuildAttribution(source),
                             QuotePrefixForCompose());
}

std::string SignatureInsertText(const cStringList& signature)
{
    if (signature.empty()) return {};
    std::string text = "\n-- \n";
    for (const auto& line : signature) text += line + "\n";
    return text;
}

std::string SignatureInsertText() { return SignatureInsertText(SignatureLines()); }

cComposedFields StartReply(const cMessage& source) { return StartFollowUp(source, ReplyPrefixForCompose()); }

cComposedFields StartForward(const cMessage& source)
{
    return StartFollowUp(source, ForwardPrefixForCompose());
}
