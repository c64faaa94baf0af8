// Header lines of our own articles: what goes out plain, what becomes
// encoded words, the fold at 78 characters, and the way back through the
// decoder giving exactly what was typed.

#include "model/unitCharset.h"
#include "model/unitHeaderEncoding.h"
#include "model/unitNewsUtils.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {

// The value as a reader sees it: the lines unfolded (line breaks removed,
// the blank that starts a continuation kept) and the text after "Name: ".
std::string Unfolded(const cStringList& lines, const std::string& name)
{
    std::string joined;
    for (const auto& line : lines) joined += line;
    EXPECT_EQ(joined.rfind(name + ": ", 0), 0u) << joined;
    return joined.substr(name.size() + 2);
}

void ExpectWellFormed(const cStringList& lines)
{
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 78u) << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i][0], ' ') << lines[i];
        }
        EXPECT_NE(lines[i].find_first_not_of(" \t"), std::string::npos) << "a blank-only line";
        for (char c : lines[i]) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << lines[i];
    }
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(HeaderEncoding, TypedSubjectsComeBackExactly)
{
    const std::string cases[] = {
        "Hello world",
        "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D",  // Japanese
        "Party \xF0\x9F\x8E\x89\xF0\x9F\x8E\x82 tonight",                        // emoji
        "What does =?utf-8?Q?x?= mean",                                      // typed literally
        "a =?b",
        "  leading and trailing blanks  ",
        " x",
        "Re: " + Repeat("\xC3\xA4\xC3\xB6\xC3\xBC ", 40),
        Repeat("\xE4\xB8\xAD\xE6\x96\x87", 60),
        Repeat("\xF0\x9F\x98\x80", 50),
        Repeat("word ", 60) + "end",
        Repeat("x", 200),                       // no blank to fold at
        "Tab\tinside",
        "under_score and ?question? and = sign with \xC3\xA9",
        "A  double  blank " + Repeat("long ", 20),
    };
    for (const auto& typed : cases) {
        const cStringList lines = EncodeTextHeader("Subject", typed);
        ExpectWellFormed(lines);
        std::string expected = typed;
        for (char& c : expected)
            if (c == '\t') c = ' ';  // a header value holds no control characters
        EXPECT_EQ(DecodeEncodedWords(Unfolded(lines, "Subject")), expected) << typed;
        for (const auto& line : lines) EXPECT_TRUE(IsValidUtf8(line));
    }
}

TEST(HeaderEncoding, PlainAsciiStaysReadable)
{
    EXPECT_EQ(EncodeTextHeader("Subject", "Hello world"), cStringList{"Subject: Hello world"});
    // A long plain subject folds before a blank.
    const cStringList folded = EncodeTextHeader("Subject", Repeat("abcdefghi ", 10) + "end");
    ASSERT_EQ(folded.size(), 2u);
    EXPECT_EQ(folded[0], "Subject: " + Repeat("abcdefghi ", 6) + "abcdefghi");
    EXPECT_EQ(folded[1], " " + Repeat("abcdefghi ", 3) + "end");
    EXPECT_EQ(EncodeTextHeader("Subject", ""), cStringList{"Subject: "});
}

TEST(HeaderEncoding, EncodedWordsArePickedByLength)
{
    // Mostly ASCII: Q, readable; mostly other text: B, much shorter.
    EXPECT_EQ(EncodeTextHeader("Subject", "Gr\xC3\xBC\xC3\x9F" "e"),
              cStringList{"Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="});
    EXPECT_EQ(EncodeTextHeader("Subject", "\xE6\x97\xA5\xE6\x9C\xAC"),
              cStringList{"Subject: =?UTF-8?B?5pel5pys?="});
    // Every word holds whole characters: each decodes to valid UTF-8 alone.
    for (const auto& line : EncodeTextHeader("Subject", Repeat("\xF0\x9F\x98\x80", 50))) {
        const size_t start = line.find("=?");
        ASSERT_NE(start, std::string::npos);
        EXPECT_LE(line.size() - start, 75u);
        EXPECT_TRUE(IsValidUtf8(DecodeEncodedWords(line.substr(start))));
        EXPECT_EQ(DecodeEncodedWords(line.substr(start)).size() % 4, 0u) << line;
    }
}

TEST(HeaderEncoding, FromEncodesOnlyTheDisplayName)
{
    struct Case {
        std::string Typed, FirstLine;
    };
    const Case cases[] = {
        {"Jane Doe <jane@example.com>", "From: Jane Doe <jane@example.com>"},
        {"J\xC3\xBCrgen M\xC3\xBCller <jm@example.de>",
         "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>"},
        {"jm@example.de (J\xC3\xBCrgen)", "From: jm@example.de (=?UTF-8?Q?J=C3=BCrgen?=)"},
        {"jane@example.com", "From: jane@example.com"},
        {Repeat("\xE5\xB1\xB1\xE7\x94\xB0", 20) + " <yamada@example.jp>", ""},
    };
    for (const auto& c : cases) {
        const cStringList lines = EncodeAddressHeader("From", c.Typed);
        ExpectWellFormed(lines);
        if (!c.FirstLine.empty()) {
            EXPECT_EQ(lines[0], c.FirstLine);
        }
        EXPECT_EQ(DecodeEncodedWords(Unfolded(lines, "From")), c.Typed);
        EXPECT_EQ(AddressEmail(DecodeEncodedWords(Unfolded(lines, "From"))), AddressEmail(c.Typed));
    }
}

TEST(HeaderEncoding, DecoderDropsBlanksBetweenWordsOnly)
{
    EXPECT_EQ(DecodeEncodedWords("=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?="), "ab");
    EXPECT_EQ(DecodeEncodedWords("=?UTF-8?Q?a?=  =?UTF-8?B?Yg==?= c"), "ab c");
    EXPECT_EQ(DecodeEncodedWords("x =?UTF-8?Q?a?= y"), "x a y");
    EXPECT_EQ(DecodeEncodedWords("=?UTF-8?Q?a?= - =?UTF-8?Q?b?="), "a - b");
}

// Random typed text: pieces of ASCII, blanks, "=?", "?=", "_" and
// characters of two, three and four bytes, in any order and length.
TEST(HeaderEncoding, RandomTextComesBackExactly)
{
    const std::string pieces[] = {"a", "Z", "7", " ", "  ", "=?", "?=", "_", "=", "?", "(", ")", "\"",
                                  "\xC3\xA9", "\xE2\x82\xAC", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 120);
    for (int round = 0; round < 2000; ++round) {
        std::string typed;
        for (size_t n = length(random); n > 0; --n) typed += pieces[pick(random)];
        const cStringList subject = EncodeTextHeader("Subject", typed);
        ExpectWellFormed(subject);
        ASSERT_EQ(DecodeEncodedWords(Unfolded(subject, "Subject")), typed) << typed;
        const std::string address = typed + " <jane@example.org>";
        ASSERT_EQ(DecodeEncodedWords(Unfolded(EncodeAddressHeader("From", address), "From")), address)
            << address;
    }
}

} // namespace
