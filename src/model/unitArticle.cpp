/*
 * Creates, reference-counts and frees cMessage records, and reads attachment entries, each a file
 * name optionally followed by FieldSeparator and a tag. It can also write an article's headers and
 * body to a file.
 */
#include "model/unitArticle.h"

#include "model/unitAppPaths.h"

#include <cerrno>
#include <cstring>
#include <fstream>

cMessage* NewMessage(bool withLists)
{
    auto* msg = new cMessage;
    if (withLists) CreateMessageLists(msg);
    return msg;
}

void CreateMessageLists(cMessage* msg)
{
    msg->Headers = std::make_unique<cStringList>();
    msg->Body = std::make_unique<cStringList>();
    msg->HtmlBody = std::make_unique<cStringList>();
    msg->Attachments = std::make_unique<cStringList>();
}

void FreeMessageLists(cMessage* msg)
{
    msg->Headers.reset();
    msg->Body.reset();
    msg->HtmlBody.reset();
    msg->Attachments.reset();
}

void AddMessageRef(cMessage* msg) { msg->RefCount.fetch_add(1, std::memory_order_relaxed); }

void ReleaseMessage(cMessage* msg)
{
    // fetch_sub returns the count before the decrement, so the holder that drops it from 1
    // deletes. acq_rel makes other holders' writes visible before the delete.
    if (msg->RefCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete msg;
}

int32_t StoredLength(const cStringList* list)
{
    if (!list) return 0;
    const size_t n = ListTextLength(*list);
    // For example, a text length of 8 gives 6, and a length of 1 gives 0.
    return n < 2 ? 0 : static_cast<int32_t>(n - 2);
}

// Returns the text before the first FieldSeparator and removes it, with the separator, from
// source: "a\x01b" gives "a" and leaves "b". Without a separator it returns everything and leaves
// source empty.
std::string CutField(std::string& source)
{
    const size_t pos = source.find(FieldSeparator);
    std::string field;
    if (pos == std::string::npos) {
        field.swap(source);
    } else {
        field = source.substr(0, pos);
        source.erase(0, pos + 1);
    }
    return field;
}

void AddAttachmentEntry(const std::string& entry, cMessage* msg)
{
    if (!msg->Attachments) CreateMessageLists(msg);
    msg->Attachments->push_back(entry);
    msg->HasAttachments = 1;
}

std::string GetAttachmentName(const cMessage* msg, int index)
{
    // The lists must exist; at throws std::out_of_range for a bad index. The entry is copied
    // because CutField changes its argument.
    std::string entry = msg->Attachments->at(index);
    return CutField(entry);
}

std::string GetAttachmentPath(const cMessage* msg, int index)
{
    const std::string name = GetAttachmentName(msg, index);
    // A name containing '/' is taken as a full path; any other name lies in the downloads folder.
    if (name.find('/') != std::string::npos) return name;
    return AppPaths().DownloadsDir + name;
}

std::string GetAttachmentTag(const cMessage* msg, int index)
{
    const std::string& entry = msg->Attachments->at(index);
    const size_t pos = entry.find(FieldSeparator);
    // An entry without a separator has an empty tag.
    return pos == std::string::npos ? std::string() : entry.substr(pos + 1);
}

bool FindAttachmentByTag(const cMessage* msg, const std::string& tag, std::string& fileName)
{
    if (!msg->Attachments) return false;
    for (size_t i = 0; i < msg->Attachments->size(); ++i) {
        if (GetAttachmentTag(msg, static_cast<int>(i)) == tag) {
            fileName = GetAttachmentName(msg, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

bool SaveMessageToFile(const cMessage* msg, const std::string& path, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        if (msg->Headers) out << ListText(*msg->Headers);
        out << "\r\n";
        if (msg->Body) out << ListText(*msg->Body);
        out.flush();
    }
    // One check covers both a failed open and a failed write, since either leaves `out` false.
    if (out) return true;
    if (error) *error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
}
