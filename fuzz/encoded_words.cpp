// Arbitrary bytes as header values: encoded words, quoted-printable text,
// References, addresses, part counters and attachment names. Nothing may
// crash or hang, decoded words never bring line breaks into a header, and a
// name from an article always gives a plain file name in the folder.

#include "model/unitCharset.h"
#include "model/unitNewsUtils.h"
#include "model/unitPartCounter.h"
#include "platform/unitPlatformConsole.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

void CheckPlainFileName(const std::string& name)
{
    const std::string plain = PlainFileName(name);
    Check(!plain.empty() && plain.size() <= 200, "a file name of a usable length");
    Check(plain.find_first_of("/\\") == std::string::npos, "no folder in a file name");
    Check(plain != "." && plain != "..", "a file name that is no folder");
    Check(plain.find('\0') == std::string::npos, "no NUL in a file name");
    const std::string path = UniquePathIn("/nonexistent-folder/", name);
    Check(path == "/nonexistent-folder/" + plain, "the path lies directly in the folder");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cConsolePlatform platform;
    SetPlatform(&platform);
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string decoded = DecodeEncodedWords(text);
    if (!HasLineBreak(text)) Check(!HasLineBreak(decoded), "decoded words stay on one line");
    Check(decoded.size() <= text.size() * 4 + 16, "decoded text of bounded size");
    Check(DecodeQuotedPrintable(text).size() <= text.size(), "quoted-printable never grows");
    Check(DecodeQWord(text).size() <= text.size(), "Q words never grow");

    int32_t count = 0;
    const std::string refs = NormalizeReferences(text, count);
    Check(count >= 0 && refs.size() <= text.size() + size_t(count), "references within the value");
    AddressName(text);
    AddressEmail(text);

    std::string key;
    int32_t part = 0, total = 0;
    if (DetectPartNumbers(text, key, part, total))
        Check(part >= 1 && part <= total && total <= MaxSeriesParts, "a part counter within its bounds");
    Check(SubjectFileName(text).size() <= text.size(), "a file name out of the subject");
    CheckPlainFileName(text);

    // The first line names a charset for the rest.
    const size_t eol = text.find('\n');
    if (eol != std::string::npos) ConvertToUtf8(text.substr(eol + 1), text.substr(0, eol));
    return 0;
}
