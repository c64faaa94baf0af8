#pragma once
// One leaf part of a MIME multipart article, and writing a part as a file
// into the downloads folder.

#include "model/unitArticle.h"
#include "model/unitStringList.h"

#include <string>
#include <vector>

struct cMimePart {
    // The part's body lines: everything after its header lines and the empty
    // line that ends them.
    cStringList Lines;
    // "Content-Type:" up to the first ";", lower-cased; empty when absent.
    std::string ContentType;
    // The part's file name; with a "Content-ID:" it is followed by 0x01,
    // "cid:" and the id.
    std::string FileName;
    // "Content-Disposition:" up to the first ";", lower-cased.
    std::string Disposition;
    // "Content-Transfer-Encoding:", lower-cased.
    std::string Encoding;
    // The charset parameter of "Content-Type:" as written; empty when absent.
    // Text that goes into the body is converted from it to UTF-8.
    std::string Charset;
    // Text in "format=flowed", with "delsp=yes" (RFC 3676).
    bool Flowed = false;
    bool DelSp = false;
    // How many multiparts and forwarded articles enclose the part.
    int Depth = 0;
};

using cMimePartArray = std::vector<cMimePart>;

// Writes the part's lines (CR LF after each) as a new file in the downloads
// folder under a free name made from the file name in `nameAndTag` (the text
// before its first 0x01; the rest is the tag) and lists it in the record's
// attachments. A failure shows "In qvx_AddAttachment (): '...'" and adds no
// entry.
void qvx_AddAttachment(const std::string& nameAndTag, const cMimePart& part, cMessage* msg);

// The attachment entry of a file in the downloads folder: its bare name,
// followed by 0x01 and the tag when the tag is not empty.
std::string AttachmentEntry(const std::string& path, const std::string& tag);
