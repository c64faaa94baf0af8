// Arbitrary bytes as a date text: parsing never crashes and never gives a
// value outside the dates the system can show; the shortcut for usual dates
// gives exactly what the general parser gives; a date it reads, written as
// an Internet date and read again, gives the same moment.

#include "model/unitDateFormat.h"
#include "model/unitInternetDateTime.h"
#include "model/unitNewsUtils.h"
#include "platform/unitPlatformConsole.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition, const char* what, const std::string& input)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s for \"%s\"\n", what, input.c_str());
        std::abort();
    }
}

// A fixed zone two hours behind UTC, whatever the machine's zone is.
class cFuzzPlatform : public cConsolePlatform {
public:
    int LocalUtcOffsetMinutes() const override { return -120; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cFuzzPlatform platform;
    SetPlatform(&platform);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.empty()) return 0;

    const double date = ParseInternetDate(text);
    double usual = 0;
    if (TryParseUsualInternetDate(text, usual)) {
        const double general = ParseInternetDateGeneral(text);
        Check(std::memcmp(&usual, &general, sizeof usual) == 0,
              "the shortcut's date equals the general parser's", text);
    }
    Check(std::isfinite(date), "a finite date", text);
    Check(date > -693595 && date < 2958467, "a date within years 1 to 9999", text);
    const double zone = ZoneOffset(text, false);
    Check(std::fabs(zone) < 1, "a zone offset below a day", text);

    const cDateTimeParts parts = DecodeDateTime(date);
    if (date != 0 && parts.Year >= 100 && parts.Year <= 9998) {
        const std::string again = FormatInternetDate(date);
        Check(std::fabs(ParseInternetDate(again) - date) < 0.5 / 86400, "the same moment again", text);
    }
    FormatDateTime(text, date);
    return 0;
}
