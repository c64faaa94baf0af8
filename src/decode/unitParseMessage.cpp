#include "decode/unitParseMessage.h"

#include "decode/unitBase64.h"
#include "decode/unitDownloadFile.h"
#include "decode/unitMimeHeaders.h"
#include "decode/unitSaveError.h"
#include "model/unitCharset.h"
#include "model/unitInternetDateTime.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t ReadBlock = 1 << 20;
constexpr size_t DecodeBlock = 1 << 20;
const char* const Banner = "// ========================================== //";

// The values of an article's header that steer the rest of the parse.
struct cArticleMime {
    std::string Encoding, ContentType, Disposition, Marker, Charset;
};

std::string ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw cParseMessageError("Cannot open the article " + path + ": " + std::strerror(errno));
    // Read straight into the text, sized by the file plus one byte so that
    // the end shows without a second pass; a file that grows meanwhile is
    // read on in blocks.
    struct stat st {};
    const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    std::string text(expected + 1, '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == text.size()) text.resize(text.size() + ReadBlock);
        const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw cParseMessageError("Cannot read the article " + path + ": " + std::strerror(error));
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(filled);
    return text;
}

cStringList TakeLines(cStringList& lines, size_t from, size_t to)
{
    return cStringList(std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(from)),
                       std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(to)));
}

void AppendLines(cStringList& to, cStringList lines)
{
    to.insert(to.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

bool IsBlank(const std::string& line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

// The text without leading and trailing white space, kept as lines.
void TrimText(cStringList& lines)
{
    size_t first = 0;
    while (first < lines.size() && IsBlank(lines[first])) ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(first));
    while (!lines.empty() && IsBlank(lines.back())) lines.pop_back();
    if (lines.empty()) return;
    std::string& head = lines.front();
    size_t lead = 0;
    while (static_cast<unsigned char>(head[lead]) <= ' ') ++lead;
    head.erase(0, lead);
    std::string& tail = lines.back();
    size_t keep = tail.size();
    while (static_cast<unsigned char>(tail[keep - 1]) <= ' ') --keep;
    tail.resize(keep);
}

void DecodeQuotedPrintableLines(cStringList& lines)
{
    SplitLinesInto(DecodeQuotedPrintable(ListText(lines)), lines);
}

bool IsAscii(const cStringList& lines)
{
    // One OR over each line, no branch per byte: the loop vectorises.
    for (const auto& line : lines) {
        unsigned char bits = 0;
        for (char c : line) bits |= static_cast<unsigned char>(c);
        if (bits & 0x80) return false;
    }
    return true;
}

// Charsets whose ASCII bytes mean ASCII: pure ASCII text needs no work.
bool AsciiCompatible(const std::string& charset)
{
    const std::string name = LowerCase(charset);
    return name == "us-ascii" || name == "ascii" || name.starts_with("iso-8859-") ||
           name.starts_with("windows-125") || name.starts_with("koi8-");
}

bool IsUtf8(const std::string& charset)
{
    const std::string name = LowerCase(charset);
    return name == "utf-8" || name == "utf8";
}

// Text parts become UTF-8. UTF-8 text keeps its bytes even where they are
// invalid: the viewer shows such text as Windows-1252 rather than losing it.
void ConvertToUtf8Lines(cStringList& lines, const std::string& charset)
{
    if (charset.empty() || IsUtf8(charset)) return;
    if (AsciiCompatible(charset) && IsAscii(lines)) return;
    if (!IsKnownCharset(charset)) return;
    SplitLinesInto(ConvertToUtf8(ListText(lines), charset), lines);
}

cStringList TextLines(cMimePart& part)
{
    ConvertToUtf8Lines(part.Lines, part.Charset);
    return std::move(part.Lines);
}

void ReadHeaderFields(cMessage* msg)
{
    const cStringList& headers = *msg->Headers;
    msg->Subject = DecodeEncodedWords(GetHeaderValue(headers, "Subject:", false));
    msg->From = DecodeEncodedWords(GetHeaderValue(headers, "From:", false));
    msg->FromName = Unquote(AddressName(msg->From));
    msg->Date = ParseInternetDate(GetHeaderValue(headers, "Date:", false));
    msg->FromEmail = AddressEmail(msg->From);
    msg->FollowupTo = GetHeaderValue(headers, "Followup-To:", false);
    msg->CC = GetHeaderValue(headers, "CC:", false);
    msg->BCC = GetHeaderValue(headers, "BCC:", false);
    msg->Newsgroups = GetHeaderValue(headers, "Newsgroups:", false);
}

cArticleMime ReadMimeFields(const cStringList& headers)
{
    cArticleMime mime;
    mime.Encoding = LowerCase(GetHeaderValue(headers, "Content-Transfer-Encoding:", true));
    mime.ContentType = LowerCase(GetHeaderValue(headers, "Content-Type:", true));
    mime.Disposition = LowerCase(GetHeaderValue(headers, "Content-Disposition:", true));
    mime.Marker = "--" + Unquote(GetHeaderValue(headers, "boundary", true));
    mime.Charset = CharsetParameter(headers);
    return mime;
}

void ParseArticle(cMessage* msg, cStringList lines, int depth);

// A part that is shown in the body: a description first when it has a name.
void AppendInlinePart(cMessage* msg, cMimePart& part)
{
    cStringList& body = *msg->Body;
    if (!body.empty()) body.emplace_back();
    if (!part.FileName.empty()) {
        qvx_AddAttachment(part.FileName, part, msg);
        body.emplace_back(Banner);
        body.push_back("Viewing MIME part: " + part.FileName);
        body.push_back("Content-Type: " + part.ContentType);
        body.push_back("Encoding: " + part.Encoding);
        body.emplace_back(Banner);
        body.emplace_back();
    }
    AppendLines(body, TextLines(part));
}

void HandlePart(cMessage* msg, cMimePart& part)
{
    if (part.Encoding == "base64") {
        if (!part.FileName.empty()) {
            SaveBase64Attachment(msg, part.FileName, part);
            return;
        }
        DecodeBase64Part(part);
    }
    // A forwarded article too deep down is shown as the text it is.
    if (part.ContentType == "message/rfc822" && part.Disposition == "inline" && part.Depth < MaxMimeNesting) {
        ParseArticle(msg, std::move(part.Lines), part.Depth + 1);
        return;
    }
    if (part.Encoding == "quoted-printable") DecodeQuotedPrintableLines(part.Lines);
    const bool html = ContainsText(part.ContentType, "text/html");
    if (ContainsText(part.Disposition, "inline") && !html) {
        AppendInlinePart(msg, part);
    } else if (html) {
        msg->IsHTML = 1;
        *msg->HtmlBody = TextLines(part);
    } else if (!part.FileName.empty()) {
        qvx_AddAttachment(part.FileName, part, msg);
    } else {
        AppendLines(*msg->Body, TextLines(part));
    }
}

// The article as one attachment part: its own type, disposition and
// encoding, named by its name parameter.
cMimePart WholeBodyPart(cMessage* msg, const cArticleMime& mime, int depth)
{
    cMimePart part;
    part.Lines = std::move(*msg->Body);
    part.ContentType = mime.ContentType;
    part.FileName = NameParameter(*msg->Headers);
    part.Disposition = mime.Disposition;
    part.Encoding = mime.Encoding;
    part.Charset = mime.Charset;
    part.Depth = depth;
    return part;
}

void ParseParts(cMessage* msg, const cArticleMime& mime, int depth)
{
    cMimePartArray parts;
    if (mime.Disposition == "attachment") {
        parts.push_back(WholeBodyPart(msg, mime, depth));
    } else {
        cStringList body = std::move(*msg->Body);
        SplitMultipart(body, mime.Marker, parts, depth + 1);
    }
    msg->Body->clear();
    for (auto& part : parts) HandlePart(msg, part);
}

void ParsePlainText(cMessage* msg, const cArticleMime& mime)
{
    ExtractEmbeddedFiles(msg, *msg->Body);
    if (mime.Encoding == "quoted-printable") DecodeQuotedPrintableLines(*msg->Body);
    ConvertToUtf8Lines(*msg->Body, mime.Charset);
}

void SplitHeaders(cMessage* msg, cStringList lines)
{
    const size_t blank = FindLineStartingWith(lines, "", 0);
    *msg->Headers = TakeLines(lines, 0, blank);
    *msg->Body = blank < lines.size() ? TakeLines(lines, blank + 1, lines.size()) : cStringList();
}

void ParseArticle(cMessage* msg, cStringList lines, int depth)
{
    const size_t size = ListTextLength(lines);
    msg->Size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    msg->IsHTML = 0;
    SplitHeaders(msg, std::move(lines));
    ReadHeaderFields(msg);
    const cArticleMime mime = ReadMimeFields(*msg->Headers);
    const bool multipart = !mime.ContentType.empty() && ContainsText(mime.ContentType, "multipart");
    if (mime.Encoding == "base64") {
        cMimePart part = WholeBodyPart(msg, mime, depth);
        msg->Body->clear();
        SaveBase64Attachment(msg, part.FileName, part);
    } else if (mime.Disposition == "attachment" || (multipart && depth < MaxMimeNesting)) {
        ParseParts(msg, mime, depth);
    } else {
        ParsePlainText(msg, mime);
    }
    TrimText(*msg->Body);
    msg->HasBody = 1;
}
}

void ParseMessageFile(const std::string& path, cMessage* msg)
{
    cStringList lines;
    SplitLinesInto(ReadWholeFile(path), lines);
    ParseArticle(msg, std::move(lines), 0);
}

void SaveBase64Attachment(cMessage* msg, const std::string& nameAndTag, const cMimePart& part)
{
    try {
        std::string tag = nameAndTag;
        const std::string name = CutField(tag);
        cNewFile file(SafeDownloadPath(name));
        cBase64Decoder decoder;
        std::string bytes;
        for (const auto& line : part.Lines) {
            decoder.Feed(line, bytes);
            if (bytes.size() >= DecodeBlock) {
                file.Write(bytes);
                bytes.clear();
            }
        }
        decoder.Finish(bytes);
        file.Write(bytes);
        file.Commit();
        AddAttachmentEntry(AttachmentEntry(file.Path(), tag), msg);
    } catch (const std::exception& e) {
        ShowSaveError("Base64", e.what());
    }
}

void DecodeBase64Part(cMimePart& part)
{
    cBase64Decoder decoder;
    std::string bytes;
    for (const auto& line : part.Lines) decoder.Feed(line, bytes);
    decoder.Finish(bytes);
    SplitLinesInto(bytes, part.Lines);
}
