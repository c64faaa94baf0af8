#pragma once
// The headers of a folder as the message list needs them: one compact
// record per stored header, its texts side by side in one arena, the server
// and group names interned. A record is about a hundred bytes plus its
// texts, where a cMessage is over five hundred plus a heap block per text;
// a million headers list, sort and filter without a million allocations.
//
// A thread path is not kept where it can be derived: the fetch makes it the
// References, a blank and the Message-ID (or the Message-ID alone), and the
// arena holds exactly those bytes in that order, so the path is a view of
// them. Only a path of another shape is stored. Likewise a From that reads
// `name <email>` (or is the bare address) is made again from the two.
//
// A full cMessage is made (MakeMessage) only for the record that is opened,
// edited or posted.

#include "model/unitArticle.h"
#include "model/unitSeriesParts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of a record, in their order in the arena.
enum eHeaderText : uint8_t {
    htSubject,
    htFrom,  // empty when derived: see From()
    htFromName,
    htFromEmail,
    htCC,
    htBCC,
    htReferences,
    htMessageID,  // one blank after the References
    htThreadPath,
    HeaderTextCount
};

struct cHeaderRecord {
    int64_t TextStart = 0;  // of the record's first text in the arena
    double Date = 0;
    // As the store holds it: relative to the table's base, 0 for none
    // (see cHeaderTable::ArticleNumber).
    int32_t StoredNumber = 0;
    int32_t Size = 0;
    int32_t IndexOffset = 0;
    int32_t ThreadDepth = 0;
    int32_t BodyOffset = 0;
    int32_t HeadersLen = 0;
    int32_t AttachmentsLen = 0;
    int32_t BodyLen = 0;
    int32_t HtmlLen = 0;
    // The lengths of the texts; the thread path's only when it is stored.
    uint32_t TextLength[HeaderTextCount] = {};
    uint32_t ServerName = 0;  // interned
    uint32_t Newsgroups = 0;  // interned
    uint8_t Read = 0;
    uint8_t FromMe = 0;
    uint8_t HasAttachments = 0;
    uint8_t HasBody = 0;
    uint8_t IsHTML = 0;
    uint8_t Incomplete = 0;  // binary view: a series with parts missing
    uint8_t PathShape = 0;   // see cHeaderTable::ePathShape
    uint8_t FromShape = 0;   // see cHeaderTable::eFromShape
    uint8_t SeriesHead = 0;  // binary view: the record stands for a series
};

class cHeaderTable {
public:
    int32_t Count() const { return static_cast<int32_t>(Records.size()); }
    const cHeaderRecord& Record(int32_t r) const { return Records[static_cast<size_t>(r)]; }
    cHeaderRecord& Record(int32_t r) { return Records[static_cast<size_t>(r)]; }
    std::string_view Text(int32_t r, eHeaderText text) const;
    // The subject the list shows: a series head shows its part 1's.
    std::string_view Subject(int32_t r) const;
    std::string_view FromName(int32_t r) const { return Text(r, htFromName); }
    std::string_view MessageID(int32_t r) const { return Text(r, htMessageID); }
    std::string_view References(int32_t r) const { return Text(r, htReferences); }
    std::string_view ThreadPath(int32_t r) const { return Text(r, htThreadPath); }
    std::string From(int32_t r) const;
    const std::string& Name(uint32_t interned) const { return Names[interned]; }
    // The record's article number (0: none).
    int64_t ArticleNumber(int32_t r) const;
    // The store's article number base (see unitMailboxRecord.h), set when the
    // records are listed; every record of a table shares it.
    int64_t NumberBase() const { return Base; }
    void SetNumberBase(int64_t base) { Base = base; }

    // Room for records whose index file is this long: capacity that is never
    // touched costs no memory, and growth would copy everything at its peak.
    void ReserveForIndexFile(int64_t indexBytes);
    // Appends a stored index record (its string block L bytes long).
    void AppendStored(const char* record, int32_t blockLength, int32_t indexOffset);
    // Appends the header fields of a record in memory.
    void AppendMessage(const cMessage& msg);
    // Drops the records from count on (the interned names stay).
    void TruncateTo(int32_t count);

    // The opening of the pair the records were listed from (a number
    // cMailbox gives each opening) and its index file's length then; -1
    // when they were not all listed from one (see cMailbox::AppendNewHeaders).
    int64_t StoreEnd() const { return ListedEnd; }
    uint64_t StoreOpening() const { return ListedFrom; }
    void SetStoreEnd(uint64_t opening, int64_t end)
    {
        ListedFrom = opening;
        ListedEnd = end;
    }

    // A new cMessage (without lists) with every field of the record, and
    // for a series head the view's subject, size and parts.
    cMessageRef MakeMessage(int32_t r) const;

    // Binary view: the record stands for a series; it shows the subject of
    // the record subjectOf (its part 1) and holds the parts' numbers.
    void MakeSeriesHead(int32_t r, int32_t subjectOf, cSeriesParts parts);
    const cSeriesParts* SeriesParts(int32_t r) const;

private:
    enum ePathShape : uint8_t { psStored, psMessageID, psJoined };
    enum eFromShape : uint8_t { fsStored, fsNameAndEmail, fsEmail };
    struct cSeries {
        int32_t SubjectOf = -1;
        cSeriesParts Parts;
    };

    // The texts in stored order: Subject, From, FromName, FromEmail, CC,
    // BCC, ServerName, Newsgroups, MessageID, References, ThreadPath.
    void Append(cHeaderRecord record, const std::string_view (&stored)[11]);
    uint32_t Intern(std::string_view name);

    std::vector<cHeaderRecord> Records;
    std::vector<char> Arena;
    std::vector<std::string> Names;
    std::unordered_map<std::string, uint32_t> NameIndex;
    uint32_t LastName = 0;
    std::unordered_map<int32_t, cSeries> Series;
    int64_t Base = 0;
    uint64_t ListedFrom = 0;
    int64_t ListedEnd = -1;
};
