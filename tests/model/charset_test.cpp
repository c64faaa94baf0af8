#include "model/unitCharset.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(Charset, ConvertsDeclaredCharsetsToUtf8)
{
    struct Case {
        const char* Charset;
        std::string Text;
        std::string Utf8;
    };
    const Case cases[] = {
        {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"iso-8859-15", "\xA4", "\xE2\x82\xAC"},
        {"windows-1252", "\x80 \x93q\x94", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        // Mislabelled 8-bit text is read as Windows-1252, as it mostly is.
        {"us-ascii", "\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},
        {"iso-8859-1", "\x80", "\xE2\x82\xAC"},
        {"KOI8-R", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"\"utf-8\"", "\xC3\xA9", "\xC3\xA9"},
        // Seven-bit charsets that are not ASCII are converted too.
        {"iso-2022-jp", "\x1B$B%F%9%H\x1B(B", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        // A byte the charset does not have becomes U+FFFD; so does a cut sequence.
        {"windows-1252", "a\x81" "b", "a\xEF\xBF\xBD" "b"},
        {"shift_jis", "a\x82", "a\xEF\xBF\xBD"},
        {"utf-16le", std::string("a\0b\0", 4), "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertToUtf8(c.Text, c.Charset), c.Utf8) << c.Charset;
}

TEST(Charset, KeepsBytesWhenTheCharsetIsUnknownOrUtf8)
{
    const std::string latin = "caf\xE9";
    for (const char* charset : {"", "x-no-such", "utf-8", "UTF8", "utf-8//TRANSLIT",
                                "latin1//IGNORE", "../../etc", "a b",
                                "a-very-long-charset-name-that-no-registry-has-ever-seen"})
        EXPECT_EQ(ConvertToUtf8(latin, charset), latin) << charset;
    EXPECT_EQ(ConvertToUtf8("", "iso-8859-1"), "");
    EXPECT_TRUE(IsKnownCharset("ISO-8859-2"));
    EXPECT_TRUE(IsKnownCharset("utf-8*en"));
    EXPECT_FALSE(IsKnownCharset("x-no-such"));
    EXPECT_FALSE(IsKnownCharset("utf-8//TRANSLIT"));
}

TEST(Charset, LargeTextsAndThreads)
{
    const std::string block(1 << 20, '\xE9');
    std::string expected;
    for (size_t i = 0; i < block.size(); ++i) expected += "\xC3\xA9";
    EXPECT_EQ(ConvertToUtf8(block, "iso-8859-1"), expected);

    // Each thread keeps its own converter.
    auto work = [](const char* charset, std::string in, std::string out, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000; ++i) *ok = *ok && ConvertToUtf8(in, charset) == out;
    };
    bool ok1 = false, ok2 = false;
    std::thread t1(work, "koi8-r", "\xF0", "\xD0\x9F", &ok1);
    std::thread t2(work, "iso-8859-7", "\xE1", "\xCE\xB1", &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

} // namespace

// The display rule: valid UTF-8 as it is, anything else read as Windows-1252
// (its five undefined codes as Latin-1 controls), strictly judged.
TEST(Charset, DisplayUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80\x85\x99\x9F", "\xE2\x82\xAC\xE2\x80\xA6\xE2\x84\xA2\xC5\xB8"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong '/'
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // past U+10FFFF
        {"ok \xC3", "ok \xC3\x83"},                        // cut off at the end
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(DisplayUtf8(text), shown) << text;
        EXPECT_TRUE(IsValidUtf8(DisplayUtf8(text))) << text;
        EXPECT_EQ(IsValidUtf8(text), text == shown) << text;
    }
}
