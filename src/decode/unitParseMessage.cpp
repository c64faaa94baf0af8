#include "decode/unitParseMessage.h"

#include "decode/unitBase64.h"
#include "decode/unitDownloadFile.h"
#include "decode/unitFlowedText.h"
#include "decode/unitHtmlText.h"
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

// Text that goes into the body: UTF-8, and reflowed when it is flowed.
cStringList TextLines(cMimePart& part)
{
    ConvertToUtf8Lines(part.Lines, part.Charset);
    if (part.Flowed) return ReflowFlowedText(part.Lines, part.DelSp);
    return std::move(part.Lines);
}

bool IsTextType(const std::string& type) { return type.starts_with("text/") || type.starts_with("message/"); }

bool OnlyBlankFrom(const cStringList& lines, size_t from)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (!IsBlank(lines[i])) return false;
    return true;
}

// Header values stay on one line: a tab kept by unfolding becomes a blank,
// as in the overview the list was built from.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    return text;
}

void ReadHeaderFields(cMessage* msg)
{
    const cStringList& headers = *msg->Headers;
    msg->Subject = OneLine(DecodeEncodedWords(GetHeaderValue(headers, "Subject:", false)));
    msg->From = OneLine(DecodeEncodedWords(GetHeaderValue(headers, "From:", false)));
    msg->FromName = Unquote(AddressName(msg->From));
    msg->Date = ParseInternetDate(GetHeaderValue(headers, "Date:", false));
    msg->FromEmail = AddressEmail(msg->From);
    msg->FollowupTo = GetHeaderValue(headers, "Followup-To:", false);
    msg->CC = GetHeaderValue(headers, "CC:", false);
    msg->BCC = GetHeaderValue(headers, "BCC:", false);
    msg->Newsgroups = GetHeaderValue(headers, "Newsgroups:", false);
}

void ParseContent(cMessage* msg, const cStringList& headers, cStringList body, int depth);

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

// A forwarded article is shown where it stands: a short description with
// its sender, date and subject, then its content. The record's own fields
// stay those of the article that carries it.
void AppendForwardedArticle(cMessage* msg, cStringList lines, int depth)
{
    const size_t blank = FindLineStartingWith(lines, "", 0);
    const cStringList headers = TakeLines(lines, 0, blank);
    cStringList content = blank < lines.size() ? TakeLines(lines, blank + 1, lines.size()) : cStringList();
    cStringList& body = *msg->Body;
    if (!body.empty()) body.emplace_back();
    body.emplace_back(Banner);
    body.emplace_back("Forwarded article");
    for (const char* key : {"From:", "Date:", "Subject:", "Newsgroups:"}) {
        const std::string value = OneLine(DecodeEncodedWords(GetHeaderValue(headers, key, false)));
        if (!value.empty()) body.push_back(std::string(key) + " " + value);
    }
    body.emplace_back(Banner);
    body.emplace_back();
    ParseContent(msg, headers, std::move(content), depth);
}

bool IsForwardedArticle(const cMimePart& part)
{
    return part.ContentType == "message/rfc822" && part.Depth < MaxMimeNesting &&
           (part.Disposition != "attachment" || part.FileName.empty());
}

void HandlePart(cMessage* msg, cMimePart& part)
{
    if (part.Encoding == "base64") {
        // Binary data without a name is still a file, never text.
        if (!part.FileName.empty() || (!part.ContentType.empty() && !IsTextType(part.ContentType))) {
            SaveBase64Attachment(msg, part.FileName, part);
            return;
        }
        DecodeBase64Part(part);
    }
    if (IsForwardedArticle(part)) {
        AppendForwardedArticle(msg, std::move(part.Lines), part.Depth + 1);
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

// The content as one part: its own type, disposition and encoding, named
// by its name parameter.
cMimePart WholeBodyPart(const cStringList& headers, const cMimeFields& mime, cStringList body, int depth)
{
    cMimePart part;
    part.Lines = std::move(body);
    part.ContentType = mime.ContentType;
    part.FileName = NameParameter(headers);
    part.Disposition = mime.Disposition;
    part.Encoding = mime.Encoding;
    part.Charset = mime.Charset;
    part.Depth = depth;
    return part;
}

// Single-part text. A plain article's flowed text is left for the viewer,
// which sees "format=flowed" in its header lines; forwarded text is
// reflowed here, as nothing else records it.
void ParsePlainText(cMessage* msg, const cMimeFields& mime, cStringList body, int depth)
{
    if (mime.Encoding == "base64") {
        cMimePart part;
        part.Lines = std::move(body);
        DecodeBase64Part(part);
        body = std::move(part.Lines);
    }
    const bool html = ContainsText(mime.ContentType, "text/html");
    if (!html) ExtractEmbeddedFiles(msg, body);
    if (mime.Encoding == "quoted-printable") DecodeQuotedPrintableLines(body);
    ConvertToUtf8Lines(body, mime.Charset);
    if (html) {
        msg->IsHTML = 1;
        *msg->HtmlBody = std::move(body);
        return;
    }
    if (mime.Flowed && depth > 0) body = ReflowFlowedText(body, mime.DelSp);
    AppendLines(*msg->Body, std::move(body));
}

bool IsSavedWhole(const cStringList& headers, const cMimeFields& mime)
{
    if (mime.Encoding != "base64") return false;
    // Base64 text without a name (as some mailers send all non-ASCII text)
    // is read as text.
    return !mime.ContentType.starts_with("text/") || mime.Disposition == "attachment" ||
           !NameParameter(headers).empty();
}

void ParseStructure(cMessage* msg, const cStringList& headers, const cMimeFields& mime, cStringList body, int depth)
{
    if (IsSavedWhole(headers, mime)) {
        cMimePart part = WholeBodyPart(headers, mime, std::move(body), depth);
        SaveBase64Attachment(msg, part.FileName, part);
        return;
    }
    if (mime.Disposition == "attachment") {
        cMimePart part = WholeBodyPart(headers, mime, std::move(body), depth);
        HandlePart(msg, part);
        return;
    }
    cMimePartArray parts;
    const bool multipart = ContainsText(mime.ContentType, "multipart") && !mime.Boundary.empty();
    // A multipart whose delimiters cannot be found is shown as the text it is.
    if (multipart && depth < MaxMimeNesting && SplitMultipart(body, "--" + mime.Boundary, parts, depth + 1)) {
        for (auto& part : parts) HandlePart(msg, part);
        return;
    }
    ParsePlainText(msg, mime, std::move(body), depth);
}

// The content of an article, appended to the body. When its text is HTML
// only, a plain-text reading of the HTML stands in the body as well.
void ParseContent(cMessage* msg, const cStringList& headers, cStringList body, int depth)
{
    const size_t textStart = msg->Body->size();
    cStringList earlierHtml = std::move(*msg->HtmlBody);
    msg->HtmlBody->clear();
    ParseStructure(msg, headers, ReadMimeFields(headers), std::move(body), depth);
    if (msg->HtmlBody->empty()) {
        *msg->HtmlBody = std::move(earlierHtml);
    } else if (OnlyBlankFrom(*msg->Body, textStart)) {
        msg->Body->resize(textStart);
        AppendLines(*msg->Body, HtmlToPlainText(*msg->HtmlBody));
    }
}

void SplitHeaders(cMessage* msg, cStringList& lines)
{
    const size_t blank = FindLineStartingWith(lines, "", 0);
    *msg->Headers = TakeLines(lines, 0, blank);
    lines = blank < lines.size() ? TakeLines(lines, blank + 1, lines.size()) : cStringList();
}

void ParseArticle(cMessage* msg, cStringList lines)
{
    const size_t size = ListTextLength(lines);
    msg->Size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    msg->IsHTML = 0;
    SplitHeaders(msg, lines);
    ReadHeaderFields(msg);
    msg->Body->clear();
    ParseContent(msg, *msg->Headers, std::move(lines), 0);
    TrimText(*msg->Body);
    msg->HasBody = 1;
}
}

void ParseMessageFile(const std::string& path, cMessage* msg)
{
    cStringList lines;
    SplitLinesInto(ReadWholeFile(path), lines);
    ParseArticle(msg, std::move(lines));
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
