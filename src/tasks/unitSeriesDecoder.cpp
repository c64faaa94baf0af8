#include "tasks/unitSeriesDecoder.h"

#include "decode/unitUUSeriesFile.h"
#include "decode/unitCrc32.h"
#include "decode/unitDownloadFile.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <streambuf>
#include <unistd.h>

namespace {
constexpr size_t OutputBlock = 1 << 20;  // the yEnc file is written in blocks of this size
constexpr size_t FeedSlice = 64 << 10;   // yEnc text is decoded this much at a time
constexpr size_t OutputRoom = OutputBlock + FeedSlice;
// Room for what an estimate from byte counts can miss (headers, a short
// last part among few present).
constexpr uint64_t BoundSlack = uint64_t(1) << 20;

[[noreturn]] void FailOn(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " \"" + path + "\". " + std::strerror(errno));
}

std::string PartText(int part, const std::string& problem)
{
    return "part " + std::to_string(part) + ": " + problem;
}

}  // namespace

// Decoded bytes never outnumber the article bytes they came in, so the
// present parts' byte counts bound the file: twice their average for every
// part the series announces, which also covers missing parts and a short
// last part among the present ones.
uint64_t cSeriesDecoder::SizeBound(const std::vector<int64_t>& parts, int64_t overviewBytes)
{
    const auto seen =
        static_cast<uint64_t>(std::count_if(parts.begin(), parts.end(), [](int32_t n) { return n >= 0; }));
    if (seen == 0 || overviewBytes <= 0) return BoundSlack;
    const uint64_t average = (static_cast<uint64_t>(overviewBytes) + seen - 1) / seen;
    return 2 * average * parts.size() + BoundSlack;
}

// The stream's buffer: every write goes straight to the decoder.
class cSeriesDecoder::cSink : public std::streambuf {
public:
    explicit cSink(cSeriesDecoder& owner) : Owner(owner) {}
    std::string Failure;  // why the last write failed

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        try {
            Owner.Take(s, static_cast<size_t>(n));
            return n;
        } catch (const std::exception& e) {
            Failure = e.what();
            return 0;
        }
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir, std::ios_base::openmode) override
    {
        return off == 0 ? pos_type(static_cast<off_type>(Owner.Received_)) : pos_type(off_type(-1));
    }

private:
    cSeriesDecoder& Owner;
};

cSeriesDecoder::cSeriesDecoder(const std::string& textPath, uint64_t sizeBound)
    : Text(std::make_unique<cUUSeriesFile>(textPath)), SizeBound_(sizeBound), Output(new char[OutputRoom])
{
    Sink = std::make_unique<cSink>(*this);
    Stream = std::make_unique<std::ostream>(Sink.get());
}

cSeriesDecoder::~cSeriesDecoder()
{
    if (WorkFd >= 0) ::close(WorkFd);
    if (!WorkPath.empty()) ::unlink(WorkPath.c_str());
}

std::ostream& cSeriesDecoder::BeginPart(int part)
{
    Decoder = std::make_unique<cYEncDecoder>();
    Current = {};
    Current.Part = part;
    PartStart = Received_;
    PartChecked = false;
    PartError.clear();
    Text->Mark();
    MarkedTail[0] = TextTail[0];
    MarkedTail[1] = TextTail[1];
    PartTextBytes = 0;
    PartOffset = PartWritten = 0;
    PartLimit = -1;
    Sink->Failure.clear();
    Stream->clear();
    return *Stream;
}

std::string cSeriesDecoder::EndPart(bool received)
{
    if (!Sink->Failure.empty()) throw std::runtime_error(Sink->Failure);
    LargestBody = std::max(LargestBody, Received_ - PartStart);
    std::string problem;
    if (Current.YEnc) {
        Current.Verdict = Decoder->Finish();
        Current.Offset = PartOffset;
        Current.Length = PartWritten;
        Current.PartCrc = Decoder->DecodedCrc();
        Current.HasCrc = Decoder->Trailer().HasCrc;
        Current.Crc = Decoder->Trailer().Crc;
        LargestPart = std::max<uint64_t>(LargestPart, Decoder->DecodedSize());
        if (!PartError.empty())
            problem = PartError;
        else if (Current.Verdict != eYEncVerdict::Complete)
            problem = YEncVerdictText(Current.Verdict);
    } else {
        Decoder->Finish();
        // Each part's text ends its last line, so the next part starts on
        // a line of its own.
        if (received && !(TextTail[0] == '\r' && TextTail[1] == '\n')) AppendText("\r\n", 2);
    }
    Parts.push_back(Current);
    return problem.empty() ? problem : PartText(Current.Part, problem);
}

void cSeriesDecoder::Take(const char* data, size_t n)
{
    Received_ += n;
    if (Current.YEnc) {
        TakeAsYEnc(data, n);
        return;
    }
    // Until its =ybegin line shows, a part may be either kind: its text is
    // decoded as text meanwhile, and taken back when the line shows, unless
    // TextTakenBack bytes of it came before.
    if (DecodeBuffer.size() < n) DecodeBuffer.resize(n);
    const size_t produced = Decoder->Feed(std::string_view(data, n), DecodeBuffer.data());
    if (Decoder->HeaderSeen()) {
        Current.YEnc = true;
        if (PartTextBytes < TextTakenBack) TakeBackPartText();
        WriteDecoded(DecodeBuffer.data(), produced);
        return;
    }
    AppendText(data, n);
    PartTextBytes += n;
}

void cSeriesDecoder::TakeBackPartText()
{
    Text->Rewind();
    TextTail[0] = MarkedTail[0];
    TextTail[1] = MarkedTail[1];
    Current.Text = false;
}

void cSeriesDecoder::TakeAsYEnc(const char* data, size_t n)
{
    for (size_t at = 0; at < n; at += FeedSlice) {
        const std::string_view slice(data + at, std::min(FeedSlice, n - at));
        if (DecodeInPlace(slice)) continue;
        if (DecodeBuffer.size() < slice.size()) DecodeBuffer.resize(slice.size());
        WriteDecoded(DecodeBuffer.data(), Decoder->Feed(slice, DecodeBuffer.data()));
    }
}

// Once the part's place is known (its first bytes went through
// WriteDecoded), its bytes are decoded straight into the write buffer.
bool cSeriesDecoder::DecodeInPlace(std::string_view slice)
{
    if (!PartChecked || !PartError.empty()) return false;
    const uint64_t at = PartOffset + PartWritten;
    if (OutputFilled > 0 && at != OutputAt + OutputFilled) FlushOutput();
    if (OutputFilled == 0) OutputAt = at;
    const size_t produced = Decoder->Feed(slice, Output.get() + OutputFilled);
    const uint64_t kept = PartLimit >= 0 ? std::min<uint64_t>(produced, uint64_t(PartLimit) - PartWritten) : produced;
    OutputFilled += static_cast<size_t>(kept);
    PartWritten += kept;
    if (OutputFilled >= OutputBlock) FlushOutput();
    return true;
}

// A part is written only where its =ypart line puts it, and never past the
// range that line gives.
bool cSeriesDecoder::CheckPartHeader()
{
    const cYEncHeader& h = Decoder->Header();
    if (h.MultiPart() && h.Begin <= 0)
        PartError = "no =ypart line";
    else if (h.End > 0 && h.End < h.Begin)
        PartError = "the =ypart range is empty";
    else if (h.Size >= 0 && h.End > h.Size)
        PartError = "the =ypart range lies past the file's size";
    else if (Decoder->PartOffset() > OffsetBound())
        PartError = "the =ypart offset " + std::to_string(Decoder->PartOffset()) +
                    " lies beyond the series' size (at most " + std::to_string(OffsetBound()) + " bytes)";
    if (!PartError.empty()) return false;
    PartOffset = Decoder->PartOffset();
    if (h.End > 0) PartLimit = h.End - h.Begin + 1;
    if (FileName.empty()) FileName = h.Name;
    if (FileSize < 0 && h.Size >= 0 && static_cast<uint64_t>(h.Size) <= OffsetBound()) FileSize = h.Size;
    if (WorkFd < 0) OpenWorkFile();
    return true;
}

// Where a part may start: within the series' size, or, where the byte
// counts fall short (a series past 2 GB saturates them), within twice the
// largest body met for each part before it.
uint64_t cSeriesDecoder::OffsetBound() const
{
    const uint64_t partsBefore = static_cast<uint64_t>(std::max(0, Current.Part - 1));
    return std::max(SizeBound_, partsBefore * 2 * LargestBody);
}

void cSeriesDecoder::WriteDecoded(const char* data, size_t n)
{
    if (n == 0) return;
    if (!PartChecked) {
        PartChecked = true;
        CheckPartHeader();
    }
    if (!PartError.empty()) return;
    if (PartLimit >= 0) n = std::min<uint64_t>(n, static_cast<uint64_t>(PartLimit) - PartWritten);
    if (n == 0) return;
    const uint64_t at = PartOffset + PartWritten;
    if (OutputFilled > 0 && at != OutputAt + OutputFilled) FlushOutput();
    if (OutputFilled == 0) OutputAt = at;
    PartWritten += n;
    while (n > 0) {
        const size_t room = std::min(n, OutputRoom - OutputFilled);
        std::memcpy(Output.get() + OutputFilled, data, room);
        OutputFilled += room;
        data += room;
        n -= room;
        if (OutputFilled >= OutputBlock) FlushOutput();
    }
}

void cSeriesDecoder::FlushOutput()
{
    for (size_t done = 0; done < OutputFilled;) {
        const ssize_t n = ::pwrite(WorkFd, Output.get() + done, OutputFilled - done,
                                   static_cast<off_t>(OutputAt + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) FailOn("Cannot write file", WorkPath);
        done += static_cast<size_t>(n);
    }
    OutputAt += OutputFilled;
    OutputFilled = 0;
}

void cSeriesDecoder::AppendText(const char* data, size_t n)
{
    if (n == 0) return;
    Text->Add(std::string_view(data, n));
    TextTail[0] = n >= 2 ? data[n - 2] : TextTail[1];
    TextTail[1] = data[n - 1];
    Current.Text = true;
}

// A random name taken with O_EXCL, mode 0600: the series may be the user's
// private mail, and no file placed there beforehand is ever written to.
void cSeriesDecoder::OpenWorkFile()
{
    WorkPath = NewTempFileName();
    WorkFd = ::open(WorkPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (WorkFd < 0) FailOn("Cannot create file", WorkPath);
}

cSeriesDecoder::cResult cSeriesDecoder::Finish(int missingParts)
{
    cResult result;
    const bool anyYEnc = std::any_of(Parts.begin(), Parts.end(), [](const cPartRecord& p) { return p.YEnc; });
    if (anyYEnc)
        for (const cPartRecord& p : Parts)
            if (p.Text && !p.YEnc) result.Problems.push_back(PartText(p.Part, "no =ybegin line"));
    if (WorkFd >= 0) result.Files.push_back(DeliverYEncFile(missingParts, result.Problems));
    if (std::string decoded = Text->Deliver(); !decoded.empty()) result.Files.push_back(std::move(decoded));
    return result;
}

std::string cSeriesDecoder::DeliverYEncFile(int missingParts, std::vector<std::string>& problems)
{
    FlushOutput();
    const int fd = WorkFd;
    WorkFd = -1;
    if (::close(fd) != 0) FailOn("Cannot write file", WorkPath);
    // Missing last parts leave the file short: it takes its announced size
    // when the missing parts could make up the difference.
    const uint64_t size = std::filesystem::file_size(WorkPath);
    if (FileSize >= 0 && static_cast<uint64_t>(FileSize) > size &&
        static_cast<uint64_t>(FileSize) - size <= uint64_t(missingParts) * LargestPart)
        std::filesystem::resize_file(WorkPath, static_cast<uint64_t>(FileSize));
    const bool allWhole =
        missingParts == 0 && problems.empty() &&
        std::all_of(Parts.begin(), Parts.end(),
                    [](const cPartRecord& p) { return p.YEnc && p.Verdict == eYEncVerdict::Complete; });
    if (allWhole && Parts.size() > 1) CheckWholeCrc(problems);
    try {
        const std::string path = MoveIntoDownloads(WorkPath, FileName);
        WorkPath.clear();
        return path;
    } catch (const std::exception& e) {
        // The decoded file stays where it is rather than going with the error.
        const std::string kept = WorkPath;
        WorkPath.clear();
        throw std::runtime_error(std::string(e.what()) + "; the decoded file is kept as \"" + kept + "\"");
    }
}

// The whole file's CRC from the parts' own: they lie side by side.
void cSeriesDecoder::CheckWholeCrc(std::vector<std::string>& problems)
{
    const auto given = std::find_if(Parts.rbegin(), Parts.rend(), [](const cPartRecord& p) { return p.HasCrc; });
    if (given == Parts.rend()) return;
    std::vector<cPartRecord> inOrder = Parts;
    std::sort(inOrder.begin(), inOrder.end(),
              [](const cPartRecord& a, const cPartRecord& b) { return a.Offset < b.Offset; });
    uint32_t crc = 0;
    uint64_t length = 0;
    for (const cPartRecord& p : inOrder) {
        if (p.Offset != length) return;  // parts overlap or leave a gap: nothing to check against
        crc = Crc32Combine(crc, p.PartCrc, p.Length);
        length += p.Length;
    }
    if (crc != given->Crc) problems.push_back("the whole file's CRC does not match its =yend line");
}
