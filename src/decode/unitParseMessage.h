#pragma once
// The article parser: one fetched article file (header lines, an empty line,
// body lines) becomes the header fields, Headers, Body, HtmlBody and
// Attachments of a record. Attachments are written as files into the
// downloads folder. Runs on the fetch-body task's thread and takes no lock.

#include "decode/unitMimePart.h"
#include "model/unitArticle.h"
#include "model/unitStringList.h"

#include <stdexcept>
#include <string>

// A failure that ends a parse: the article cannot be read. Damaged MIME
// structure does not end it: what can be read is shown as text.
struct cParseMessageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Multiparts inside multiparts and forwarded articles inside articles are
// followed this deep; anything deeper stays plain text.
inline constexpr int MaxMimeNesting = 20;

// Reads the article at `path` into `msg`, whose four lists exist. Replaces
// Headers and Body, clears IsHTML, sets HasBody; appends to Attachments.
// The header fields are the article's own: a forwarded article inside it
// is shown in the body. Throws cParseMessageError on the failure above;
// attachment failures are shown and the parse goes on.
void ParseMessageFile(const std::string& path, cMessage* msg);

// The value of the first header line (leading blanks and control characters
// ignored) that starts with `key` or, with `anywhere`, contains it, ignoring
// case: the text after the key and the one character after it, cut before
// its first ";" unless the key is "Subject:". Empty when none matches. A
// field found by its start is unfolded: its continuation lines are joined
// on without their line breaks.
std::string GetHeaderValue(const cStringList& headers, const std::string& key, bool anywhere);

// lines[start], lines[start + 1], ... up to the first line that begins with
// `marker` (case-sensitive; an empty marker stops at the first empty line).
cStringList CollectLinesUntil(const cStringList& lines, const std::string& marker, size_t start);

// Splits a multipart body at its delimiter lines (`marker`, that is "--"
// and the boundary, alone or followed by "--" for the closing one) and
// appends its leaf parts, nested multiparts included, to `parts`. False,
// with the lines untouched, when no part begins; otherwise the lines are
// consumed. `depth` is the nesting level of this multipart; deeper than
// MaxMimeNesting a nested multipart stays one part.
bool SplitMultipart(cStringList& lines, const std::string& marker, cMimePartArray& parts, int depth = 1);

// Base64-decodes the part's lines into a new file in the downloads folder
// named by `nameAndTag` (a name, then optionally 0x01 and a tag) and lists
// it. A failure shows "When saving a Base64 attachment: '...'".
void SaveBase64Attachment(cMessage* msg, const std::string& nameAndTag, const cMimePart& part);

// Replaces the part's lines by their base64 decoding, read back as lines.
void DecodeBase64Part(cMimePart& part);

// Takes the first uuencoded block at or after `start` (its begin line up to
// the line "end") out of `lines`, saves its file in the downloads folder and
// lists it. False when there is no block left, or when a failure escaped
// the decoder: the block then stays in place.
bool ExtractUUEAttachment(cMessage* msg, cStringList& lines, size_t start);

// The same for the first yEnc block (=ybegin to =yend). A damaged file is
// still saved and listed, and a line saying so is added to the end of
// `lines`.
bool ExtractYEncAttachment(cMessage* msg, cStringList& lines, size_t start);

// Takes every uuencoded and yEnc block out of `lines`, in the order they
// stand; stops early when a block cannot be taken.
void ExtractEmbeddedFiles(cMessage* msg, cStringList& lines);
