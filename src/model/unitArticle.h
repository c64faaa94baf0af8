#pragma once
// cMessage: the one record that carries an article through the store, the
// tasks, the parser, the views and the compose window. It lives on the heap
// with an atomic reference count; C++ callers hold it through cMessageRef.

#include "model/unitSeriesParts.h"
#include "model/unitStringList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using IntArray = std::vector<int32_t>;

// The byte that separates packed texts (attachment entries, the string block
// of a stored record). Packed texts never contain it.
inline constexpr char FieldSeparator = '\x01';

struct cMessage {
    std::string Subject;
    std::string From;
    std::string FromName;
    std::string FromEmail;
    std::string FollowupTo;   // kept in memory only
    std::string CC;
    std::string BCC;
    std::string ServerName;
    std::string Newsgroups;
    std::string MessageID;
    std::string References;
    std::string ThreadPath;
    int32_t ThreadDepth = 0;
    int64_t ArticleNumber = 0;
    int32_t Size = 0;
    double Date = 0;
    uint8_t Read = 0;
    uint8_t FromMe = 0;
    uint8_t HasAttachments = 0;
    uint8_t HasBody = 0;
    uint8_t IsHTML = 0;
    int32_t BodyOffset = 0;
    int32_t HeadersLen = 0;
    int32_t BodyLen = 0;
    int32_t HtmlLen = 0;
    int32_t AttachmentsLen = 0;
    // The four lists exist together or not at all.
    std::unique_ptr<cStringList> Body;
    std::unique_ptr<cStringList> HtmlBody;
    std::unique_ptr<cStringList> Headers;
    std::unique_ptr<cStringList> Attachments;
    std::atomic<int32_t> RefCount{1};
    int32_t IndexOffset = 0;
    cSeriesParts SeriesParts;  // binary view only: the parts of the series it heads
    uint8_t Incomplete = 0;

    bool HasLists() const { return Body != nullptr; }
};

cMessage* NewMessage(bool withLists);
void CreateMessageLists(cMessage* msg);
void FreeMessageLists(cMessage* msg);
// Takes one more reference for a new holder.
void AddMessageRef(cMessage* msg);
void ReleaseMessage(cMessage* msg);

// One reference, released when the handle goes away.
class cMessageRef {
public:
    cMessageRef() = default;
    // Adopts a reference the caller already holds (as NewMessage gives).
    static cMessageRef Adopt(cMessage* msg) { return cMessageRef(msg); }
    // Takes a new reference of its own.
    static cMessageRef Share(cMessage* msg)
    {
        if (msg) AddMessageRef(msg);
        return cMessageRef(msg);
    }
    cMessageRef(const cMessageRef& other) : Msg(other.Msg) { if (Msg) AddMessageRef(Msg); }
    cMessageRef(cMessageRef&& other) noexcept : Msg(other.Msg) { other.Msg = nullptr; }
    cMessageRef& operator=(cMessageRef other) noexcept
    {
        std::swap(Msg, other.Msg);
        return *this;
    }
    ~cMessageRef() { if (Msg) ReleaseMessage(Msg); }

    cMessage* get() const { return Msg; }
    cMessage* operator->() const { return Msg; }
    cMessage& operator*() const { return *Msg; }
    explicit operator bool() const { return Msg != nullptr; }
    // Gives up the reference to a caller that releases it itself.
    cMessage* release()
    {
        cMessage* m = Msg;
        Msg = nullptr;
        return m;
    }

private:
    explicit cMessageRef(cMessage* msg) : Msg(msg) {}
    cMessage* Msg = nullptr;
};

// The stored length of a list: its text form minus the last CR LF, never
// below 0; 0 for an absent list.
int32_t StoredLength(const cStringList* list);

std::string CutField(std::string& source);

void AddAttachmentEntry(const std::string& entry, cMessage* msg);
std::string GetAttachmentName(const cMessage* msg, int index);
std::string GetAttachmentPath(const cMessage* msg, int index);
std::string GetAttachmentTag(const cMessage* msg, int index);
bool FindAttachmentByTag(const cMessage* msg, const std::string& tag, std::string& fileName);

// Header lines, an empty line, the body lines, each ended by CR LF; replaces
// an existing file. False (with the reason) when the file cannot be written.
bool SaveMessageToFile(const cMessage* msg, const std::string& path, std::string* error = nullptr);
