#include "decode/unitNzb.h"

#include "model/unitNewsUtils.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

// Namespace prefixes are not expanded: "nzb:file" and "file" are both
// taken as the element's local name.
std::string_view LocalName(const char* name)
{
    // strrchr takes the text after the last colon, so "a:b:file" gives "file".
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Accepts a decimal integer with whitespace around it and an optional minus sign; the whole
// trimmed text must be the number, so "12x", "+5" and "" fail.
bool ParseInt(std::string_view text, int64_t& value)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && at == text.data() + text.size() && !text.empty();
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The state of one parse; expat calls in through the static handlers.
class cNzbReader {
public:
    cNzbReader(cNzb& nzb, const cNzbLimits& limits) : Nzb(nzb), Limits(limits) {}
    bool Parse(std::string_view text, std::string& error);

private:
    enum class eText { None, Group, Segment };

    void InstallHandlers();
    void Fail(const std::string& reason);
    void Start(std::string_view name, const char** attrs);
    void End(std::string_view name);
    void Text(const char* s, int len);
    void StartFile(const char** attrs);
    void StartSegment(const char** attrs);
    void EndFile();
    void EndSegment();
    bool Attribute(const char** attrs, const char* name, std::string& value);

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attrs);
    static void XMLCALL OnEnd(void* self, const XML_Char* name);
    static void XMLCALL OnText(void* self, const XML_Char* s, int len);
    static void XMLCALL OnEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*);
    static void XMLCALL OnSkippedEntity(void* self, const XML_Char* name, int);
    static int XMLCALL OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*);

    cNzb& Nzb;
    const cNzbLimits& Limits;
    XML_Parser Parser = nullptr;
    // Reason stays empty until the first Fail, and each handler checks it, so nothing is recorded
    // after a failure.
    std::string Reason;
    unsigned long ReasonLine = 0;
    // Depth counts the open elements, so the root check in Start applies only to the outermost
    // element.
    int Depth = 0;
    bool InFile = false;
    // File and Segment hold the entries being read; they are reset at their start tags and moved
    // out at their end tags.
    cNzbFile File;
    // Selects which element's text Text gathers into TextBuffer; End sets it back to None after
    // any end tag inside a file.
    eText Collecting = eText::None;
    std::string TextBuffer;
    cNzbSegment Segment;
};

// Keeps only the first reason and its line. Stopping the parser makes XML_Parse return an error,
// and Parse reports this reason in place of expat's message.
void cNzbReader::Fail(const std::string& reason)
{
    if (!Reason.empty()) return;
    Reason = reason;
    ReasonLine = XML_GetCurrentLineNumber(Parser);
    XML_StopParser(Parser, XML_FALSE);
}

// No DTD or external entity is ever read: parameter entities stay off, an
// external reference fails, and an entity declaration ends the parse.
void cNzbReader::InstallHandlers()
{
    XML_SetUserData(Parser, this);
    XML_SetElementHandler(Parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(Parser, OnText);
    XML_SetEntityDeclHandler(Parser, OnEntityDecl);
    XML_SetSkippedEntityHandler(Parser, OnSkippedEntity);
    XML_SetExternalEntityRefHandler(Parser, OnExternalEntity);
    XML_SetParamEntityParsing(Parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

bool cNzbReader::Parse(std::string_view text, std::string& error)
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                        &XML_ParserFree);
    if (!parser) {
        error = "out of memory";
        return false;
    }
    Parser = parser.get();
    InstallHandlers();
    const bool parsed = XML_Parse(Parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    if (parsed && Reason.empty() && !Nzb.Files.empty()) return true;
    if (parsed && Reason.empty()) {
        Reason = "the NZB lists no files";
        ReasonLine = 1;
    }
    if (Reason.empty()) {
        Reason = XML_ErrorString(XML_GetErrorCode(Parser));
        ReasonLine = XML_GetCurrentLineNumber(Parser);
    }
    error = "line " + std::to_string(ReasonLine) + ": " + Reason;
    // Files read before the failure are dropped, so a refused NZB leaves nzb empty.
    Nzb.Files.clear();
    return false;
}

void cNzbReader::Start(std::string_view name, const char** attrs)
{
    if (!Reason.empty()) return;
    ++Depth;
    if (Depth == 1 && name != "nzb") return Fail("the root element is <" + std::string(name) + ">, not <nzb>");
    for (const char** a = attrs; *a; ++a)
        if (std::strlen(*a) > Limits.MaxTextLength) return Fail("an attribute is longer than the limit");
    if (name == "file") return StartFile(attrs);
    if (!InFile) return;
    if (name == "group") {
        // The count is checked when a <group> opens, so at most MaxGroupsPerFile groups are kept.
        if (File.Groups.size() >= Limits.MaxGroupsPerFile) return Fail("a file lists more groups than the limit");
        Collecting = eText::Group;
    } else if (name == "segment") {
        StartSegment(attrs);
    }
    TextBuffer.clear();
}

void cNzbReader::StartFile(const char** attrs)
{
    if (InFile) return Fail("a <file> inside a <file>");
    if (Nzb.Files.size() >= Limits.MaxFiles) return Fail("more files than the limit");
    File = {};
    InFile = true;
    std::string date;
    if (!Attribute(attrs, "subject", File.Subject)) return Fail("a <file> without a subject");
    Attribute(attrs, "poster", File.Poster);
    if (Attribute(attrs, "date", date) && !ParseInt(date, File.Date))
        return Fail("the date \"" + date + "\" is not a number");
}

// number must be an integer from 1 to MaxSegmentsPerFile. bytes, when given, must be a
// non-negative integer; otherwise it stays 0.
void cNzbReader::StartSegment(const char** attrs)
{
    Segment = {};
    Collecting = eText::Segment;
    std::string number, bytes;
    int64_t value = 0;
    if (!Attribute(attrs, "number", number) || !ParseInt(number, value) || value < 1)
        return Fail("a <segment> without a number from 1");
    if (value > Limits.MaxSegmentsPerFile) return Fail("segment number " + number + " is beyond the limit");
    Segment.Number = static_cast<int32_t>(value);
    if (Attribute(attrs, "bytes", bytes) && (!ParseInt(bytes, Segment.Bytes) || Segment.Bytes < 0))
        return Fail("the bytes \"" + bytes + "\" of a segment are not a number");
}

// Attribute names are compared by local name, so "subject" also matches a prefixed "x:subject",
// and the first match wins.
bool cNzbReader::Attribute(const char** attrs, const char* name, std::string& value)
{
    for (const char** a = attrs; a[0]; a += 2)
        if (LocalName(a[0]) == name) {
            value = a[1];
            return true;
        }
    return false;
}

void cNzbReader::End(std::string_view name)
{
    if (!Reason.empty()) return;
    --Depth;
    if (!InFile) return;
    if (name == "file") return EndFile();
    if (name == "group" && Collecting == eText::Group) {
        // The group text is trimmed, and an empty group is dropped without a failure.
        if (const std::string group = Trimmed(TextBuffer); !group.empty()) File.Groups.push_back(group);
    } else if (name == "segment" && Collecting == eText::Segment) {
        EndSegment();
    }
    Collecting = eText::None;
}

// An id written without angle brackets gets them: "abc@host" becomes "<abc@host>". The count check
// runs before duplicates are removed, so repeated numbers still count toward MaxSegmentsPerFile.
void cNzbReader::EndSegment()
{
    std::string id = Trimmed(TextBuffer);
    if (!id.empty() && id.front() != '<') id = "<" + id + ">";
    if (!IsSendableMessageID(id)) return Fail("segment " + std::to_string(Segment.Number) + " has no usable message id");
    Segment.MessageID = std::move(id);
    if (File.Segments.size() >= static_cast<size_t>(Limits.MaxSegmentsPerFile))
        return Fail("a file lists more segments than the limit");
    File.Segments.push_back(std::move(Segment));
}

// Segments are put in order; a number given twice keeps its first id.
void cNzbReader::EndFile()
{
    InFile = false;
    if (File.Segments.empty()) return Fail("the file \"" + File.Subject + "\" has no segments");
    auto& segments = File.Segments;
    // stable_sort keeps equal numbers in document order, and unique keeps the first of each run,
    // so the id written first survives: numbers 2, 1, 2 become 1 and the first 2.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const cNzbSegment& a, const cNzbSegment& b) { return a.Number < b.Number; });
    segments.erase(std::unique(segments.begin(), segments.end(),
                               [](const cNzbSegment& a, const cNzbSegment& b) { return a.Number == b.Number; }),
                   segments.end());
    Nzb.Files.push_back(std::move(File));
}

// expat may deliver one element's text in several calls, so the bound applies to the total
// gathered, not to each piece.
void cNzbReader::Text(const char* s, int len)
{
    if (Collecting == eText::None || !Reason.empty()) return;
    if (TextBuffer.size() + static_cast<size_t>(len) > Limits.MaxTextLength)
        return Fail("a text is longer than the limit");
    TextBuffer.append(s, static_cast<size_t>(len));
}

void XMLCALL cNzbReader::OnStart(void* self, const XML_Char* name, const XML_Char** attrs)
{
    // self is the reader passed to XML_SetUserData in InstallHandlers; names reach Start and End
    // as local names.
    static_cast<cNzbReader*>(self)->Start(LocalName(name), attrs);
}

void XMLCALL cNzbReader::OnEnd(void* self, const XML_Char* name)
{
    static_cast<cNzbReader*>(self)->End(LocalName(name));
}

void XMLCALL cNzbReader::OnText(void* self, const XML_Char* s, int len)
{
    static_cast<cNzbReader*>(self)->Text(s, len);
}

void XMLCALL cNzbReader::OnEntityDecl(void* self, const XML_Char* name, int, const XML_Char*, int,
                                      const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    static_cast<cNzbReader*>(self)->Fail(std::string("the entity declaration \"") + name + "\" is not allowed");
}

void XMLCALL cNzbReader::OnSkippedEntity(void* self, const XML_Char* name, int)
{
    // An entity reference that expat skips is refused instead of being left out of the text.
    static_cast<cNzbReader*>(self)->Fail(std::string("the entity \"") + name + "\" is not defined");
}

// Returning an error makes expat stop with "error in processing external
// entity reference"; nothing is ever loaded.
int XMLCALL cNzbReader::OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                         const XML_Char*)
{
    return XML_STATUS_ERROR;
}

}  // namespace

bool ParseNzb(std::string_view text, cNzb& nzb, std::string& error, const cNzbLimits& limits)
{
    // nzb is emptied first, so it is empty on every refusal, and the byte bound is checked before
    // any parsing.
    nzb = {};
    if (text.size() > limits.MaxFileBytes) {
        error = "line 1: the file is larger than " + std::to_string(limits.MaxFileBytes) + " bytes";
        return false;
    }
    return cNzbReader(nzb, limits).Parse(text, error);
}

bool ReadNzbFile(const std::string& path, cNzb& nzb, std::string& error, const cNzbLimits& limits)
{
    nzb = {};
    struct stat st{};
    // stat refuses a missing path or anything other than a regular file. The size bound is checked
    // on st_size before any byte is read.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the file cannot be read";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > limits.MaxFileBytes) {
        error = "line 1: the file is larger than " + std::to_string(limits.MaxFileBytes) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(st.st_size), '\0');
    // The read must fill exactly st_size bytes; a short read refuses the file.
    if (!in.read(text.data(), st.st_size)) {
        error = "the file cannot be read";
        return false;
    }
    return ParseNzb(text, nzb, error, limits);
}

// Lower-cases the subject and accepts any ".par2" followed by the end or by a character that is
// not a letter or a digit. "x.PAR2" and "a.vol01+02.par2" match; "a.par2x" does not.
bool IsPar2Subject(std::string_view subject)
{
    std::string lower(subject);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (size_t at = lower.find(".par2"); at != std::string::npos; at = lower.find(".par2", at + 1)) {
        const size_t after = at + 5;
        if (after == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[after]))) return true;
    }
    return false;
}
