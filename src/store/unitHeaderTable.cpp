/*
 * Stores each header as a fixed cHeaderRecord, with its texts copied back to back into one char
 * arena and its server and group names interned into a shared list. Stored index records and
 * in-memory messages both go through Append, which decides whether the From and the thread path
 * can be rebuilt from other texts and stores them only if not. Text walks the lengths from a
 * record's TextStart to find a text. MakeMessage turns a record back into a full cMessage, and
 * series heads keep their parts and subject source in a side map keyed by record number.
 */
#include "store/unitHeaderTable.h"

#include "store/unitMailboxRecord.h"

#include <algorithm>
#include <bit>

namespace {

// The stored order of the texts (see cHeaderTable::Append) for each text of
// the arena; the thread path comes last in both.
constexpr int StoredIndex[HeaderTextCount] = {0, 1, 2, 3, 4, 5, 9, 8, 10};
constexpr int StoredServerName = 6;
constexpr int StoredNewsgroups = 7;

}  // namespace

void cHeaderTable::ReserveForIndexFile(int64_t indexBytes)
{
    if (indexBytes <= 0) return;
    // Each stored record is at least RecordMinSize bytes long, so this bounds how many records the
    // file can hold.
    Records.reserve(Records.size() + static_cast<size_t>(indexBytes) / RecordMinSize);
    Arena.reserve(Arena.size() + static_cast<size_t>(indexBytes));
}

std::string_view cHeaderTable::Text(int32_t r, eHeaderText text) const
{
    const cHeaderRecord& rec = Record(r);
    const char* p = Arena.data() + rec.TextStart;
    if (text == htThreadPath) {
        if (rec.PathShape == psMessageID) return Text(r, htMessageID);
        const std::string_view refs = Text(r, htReferences);
        // A joined path is the References, the blank and the Message-ID read as one view.
        // References "<a>" and Message-ID "<b>" give "<a> <b>", which is 3 + 1 + 3 bytes.
        if (rec.PathShape == psJoined)
            return {refs.data(), refs.size() + 1 + rec.TextLength[htMessageID]};
    }
    // Texts lie in eHeaderText order, with one extra byte, the blank, after the References. A
    // stored thread path follows the Message-ID, so summing every length before it finds the path
    // too.
    for (int t = 0; t < text; ++t) p += rec.TextLength[t] + (t == htReferences ? 1 : 0);
    return {p, rec.TextLength[text]};
}

std::string_view cHeaderTable::Subject(int32_t r) const
{
    if (Record(r).SeriesHead) {
        const auto found = Series.find(r);
        // A head without a Series entry falls back to its own subject.
        if (found != Series.end()) return Text(found->second.SubjectOf, htSubject);
    }
    return Text(r, htSubject);
}

int64_t cHeaderTable::ArticleNumber(int32_t r) const
{
    // The number is derived with the table's current base, so changing the base after appending
    // shifts every record's number.
    return ArticleNumberFromStored(Record(r).StoredNumber, Base);
}

void cHeaderTable::AppendStored(const char* p, int32_t blockLength, int32_t indexOffset)
{
    cHeaderRecord rec;
    rec.IndexOffset = indexOffset;
    const cRecordFields fields = DecodeRecordFields(p);
    CopyRecordFields(fields, rec);
    rec.StoredNumber = fields.StoredNumber;
    std::string_view texts[11];
    // The texts are views into the caller's record bytes. Append copies them into the arena, so
    // those bytes need not outlive the call.
    SplitStringBlock(p, blockLength, texts);
    Append(rec, texts);
}

void cHeaderTable::AppendMessage(const cMessage& msg)
{
    cHeaderRecord rec;
    rec.IndexOffset = msg.IndexOffset;
    rec.HeadersLen = msg.HeadersLen;
    rec.AttachmentsLen = msg.AttachmentsLen;
    rec.BodyLen = msg.BodyLen;
    rec.HtmlLen = msg.HtmlLen;
    rec.ThreadDepth = msg.ThreadDepth;
    // The number is stored relative to the base in effect now, so SetNumberBase must come before
    // records are appended.
    rec.StoredNumber = StoredArticleNumber(msg.ArticleNumber, Base);
    rec.Size = msg.Size;
    rec.BodyOffset = msg.BodyOffset;
    rec.Date = msg.Date;
    rec.Read = msg.Read;
    rec.FromMe = msg.FromMe;
    rec.HasAttachments = msg.HasAttachments;
    rec.HasBody = msg.HasBody;
    rec.IsHTML = msg.IsHTML;
    const std::string_view texts[11] = {msg.Subject,   msg.From,       msg.FromName,
                                        msg.FromEmail, msg.CC,         msg.BCC,
                                        msg.ServerName, msg.Newsgroups, msg.MessageID,
                                        msg.References, msg.ThreadPath};
    Append(rec, texts);
}

void cHeaderTable::Append(cHeaderRecord rec, const std::string_view (&stored)[11])
{
    // TextStart is the arena size before any of this record's texts go in; TruncateTo cuts the
    // arena back to it.
    rec.TextStart = static_cast<int64_t>(Arena.size());
    rec.ServerName = Intern(stored[StoredServerName]);
    rec.Newsgroups = Intern(stored[StoredNewsgroups]);
    const std::string_view from = stored[StoredIndex[htFrom]];
    const std::string_view name = stored[StoredIndex[htFromName]];
    const std::string_view email = stored[StoredIndex[htFromEmail]];
    // From can be rebuilt when it is the bare address, or exactly the name, " <", the email and
    // ">". Name "Ann", email "a@x" and From "Ann <a@x>" match because 9 = 3 + 3 + 3 bytes. In any
    // other case FromShape stays fsStored.
    if (!from.empty() && from == email) rec.FromShape = fsEmail;
    else if (from.size() == name.size() + email.size() + 3 && from.starts_with(name) &&
             from.substr(name.size(), 2) == " <" && from.substr(name.size() + 2, email.size()) == email &&
             from.back() == '>')
        rec.FromShape = fsNameAndEmail;
    size_t refsStart = 0;
    for (int t = 0; t < htThreadPath; ++t) {
        // A From that can be rebuilt takes no arena bytes, and its length is recorded as 0.
        const std::string_view text = t == htFrom && rec.FromShape != fsStored ? "" : stored[StoredIndex[t]];
        rec.TextLength[t] = static_cast<uint32_t>(text.size());
        if (t == htReferences) refsStart = Arena.size();
        Arena.insert(Arena.end(), text.begin(), text.end());
        if (t == htReferences) Arena.push_back(' ');
    }
    // The References, the blank and the Message-ID are the arena's last bytes.
    const std::string_view path = stored[StoredIndex[htThreadPath]];
    const std::string_view id = stored[StoredIndex[htMessageID]];
    const std::string_view joined(Arena.data() + refsStart, Arena.size() - refsStart);
    // The Message-ID alone is checked first. Either derived shape leaves the thread path's length
    // at 0 and adds nothing to the arena.
    if (path == id) {
        rec.PathShape = psMessageID;
    } else if (path == joined) {
        rec.PathShape = psJoined;
    } else {
        rec.PathShape = psStored;
        rec.TextLength[htThreadPath] = static_cast<uint32_t>(path.size());
        Arena.insert(Arena.end(), path.begin(), path.end());
    }
    Records.push_back(rec);
}

void cHeaderTable::TruncateTo(int32_t count)
{
    if (count >= Count()) return;
    // Records append their texts in order, so the dropped records' texts all lie from the first
    // dropped record's TextStart on.
    Arena.resize(static_cast<size_t>(Record(count).TextStart));
    Records.resize(static_cast<size_t>(count));
}

uint32_t cHeaderTable::Intern(std::string_view name)
{
    // Most records of a folder share one server and one group: the last
    // name looked up is tried before the index.
    if (!Names.empty() && Names[LastName] == name) return LastName;
    std::string key(name);
    // A new name gets the next index in Names, and a known one keeps its index. Looking up "a",
    // "b", "a" gives 0, 1, 0.
    const auto [at, added] = NameIndex.try_emplace(key, static_cast<uint32_t>(Names.size()));
    if (added) Names.push_back(std::move(key));
    LastName = at->second;
    return LastName;
}

std::string cHeaderTable::From(int32_t r) const
{
    switch (Record(r).FromShape) {
    case fsEmail: return std::string(Text(r, htFromEmail));
    case fsNameAndEmail:
        return std::string(Text(r, htFromName)) + " <" + std::string(Text(r, htFromEmail)) + ">";
    default: return std::string(Text(r, htFrom));
    }
}

cMessageRef cHeaderTable::MakeMessage(int32_t r) const
{
    const cHeaderRecord& rec = Record(r);
    cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    // The subject goes through Subject, so a series head gets its part 1's subject.
    msg->Subject = Subject(r);
    msg->From = From(r);
    msg->FromName = Text(r, htFromName);
    msg->FromEmail = Text(r, htFromEmail);
    msg->CC = Text(r, htCC);
    msg->BCC = Text(r, htBCC);
    msg->ServerName = Names[rec.ServerName];
    msg->Newsgroups = Names[rec.Newsgroups];
    msg->MessageID = Text(r, htMessageID);
    msg->References = Text(r, htReferences);
    msg->ThreadPath = Text(r, htThreadPath);
    msg->ThreadDepth = rec.ThreadDepth;
    msg->ArticleNumber = ArticleNumber(r);
    msg->Size = rec.Size;
    msg->Date = rec.Date;
    msg->Read = rec.Read;
    msg->FromMe = rec.FromMe;
    msg->HasAttachments = rec.HasAttachments;
    msg->HasBody = rec.HasBody;
    msg->IsHTML = rec.IsHTML;
    msg->BodyOffset = rec.BodyOffset;
    msg->HeadersLen = rec.HeadersLen;
    msg->BodyLen = rec.BodyLen;
    msg->HtmlLen = rec.HtmlLen;
    msg->AttachmentsLen = rec.AttachmentsLen;
    msg->IndexOffset = rec.IndexOffset;
    msg->Incomplete = rec.Incomplete;
    if (const cSeriesParts* parts = SeriesParts(r)) msg->SeriesParts = *parts;
    return msg;
}

void cHeaderTable::MakeSeriesHead(int32_t r, int32_t subjectOf, cSeriesParts parts)
{
    Record(r).SeriesHead = 1;
    // Calling this again for the same record replaces its series entry.
    Series[r] = cSeries{subjectOf, std::move(parts)};
}

const cSeriesParts* cHeaderTable::SeriesParts(int32_t r) const
{
    if (!Record(r).SeriesHead) return nullptr;
    const auto found = Series.find(r);
    return found == Series.end() ? nullptr : &found->second.Parts;
}
