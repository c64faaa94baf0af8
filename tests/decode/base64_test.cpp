/*
 * Tests the base64 encoder and the streaming decoder against fixed vectors, random round trips and
 * a slow reference decoder. ReferenceDecode sets the expected output and malformed flag for
 * lenient input with blanks, stray characters and odd padding. DecodeInPieces feeds the same text
 * to a cBase64Decoder in slices of a chosen size and then calls Finish, so results must not depend
 * on where the input is cut. A final test checks that feeding into a raw buffer stays within
 * MaxDecodedSize.
 */
#include "decode/unitBase64.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
// A slow decoder written straight from the rules: data characters gather in
// groups of four; "=" closes a group of two or three (and may repeat while
// the group still owes characters); blanks are skipped; anything else, a
// misplaced "=" and a lone character at the end mark the input malformed.
std::string ReferenceDecode(std::string_view text, bool& malformed)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::vector<int> group;
    // paddingLeft counts the "=" characters a padded group still owes.
    int paddingLeft = 0;
    malformed = false;
    auto emit = [&] {
        uint32_t bits = 0;
        // Six-bit values are packed, then left-aligned to 24 bits, and a group of n characters
        // yields n-1 bytes. For "Zg", 25 and 32 give 1632, and shifting by 12 puts 0x66 in the top
        // byte, which is 'f'.
        for (int v : group) bits = bits << 6 | static_cast<uint32_t>(v);
        bits <<= 6 * (4 - group.size());
        for (size_t k = 0; k + 1 < group.size(); ++k) out += static_cast<char>(bits >> (16 - 8 * k));
        group.clear();
    };
    for (char c : text) {
        const size_t v = alphabet.find(c);
        if (v != std::string::npos) {
            // A data character while padding is still owed marks a missing "=", as in "Zg=Zm8=".
            if (paddingLeft > 0) malformed = true;
            paddingLeft = 0;
            group.push_back(static_cast<int>(v));
            if (group.size() == 4) emit();
        } else if (c == '=') {
            if (group.size() >= 2) {
                // A group of 2 closed by "=" owes 4-2-1 = 1 more, while a group of 3 owes none.
                paddingLeft = static_cast<int>(4 - group.size()) - 1;
                emit();
            } else if (group.empty() && paddingLeft > 0) {
                --paddingLeft;
            } else {
                // A third "=" after "Zg==", or an "=" with fewer than two characters open, lands
                // here.
                malformed = true;
            }
        } else if (std::string_view(" \t\r\n\f\v").find(c) == std::string_view::npos) {
            malformed = true;
        }
    }
    // One leftover six-bit value cannot make a byte.
    if (group.size() == 1) malformed = true;
    // An unpadded tail of two or three characters still decodes.
    if (group.size() >= 2) emit();
    return out;
}

std::string DecodeInPieces(std::string_view text, size_t pieceSize, bool& malformed)
{
    cBase64Decoder decoder;
    std::string out;
    // substr clamps the last slice to what is left of the text.
    for (size_t i = 0; i < text.size(); i += pieceSize) decoder.Feed(text.substr(i, pieceSize), out);
    decoder.Finish(out);
    malformed = decoder.Malformed();
    return out;
}

std::string RandomBytes(std::mt19937& random, size_t n)
{
    std::string s(n, '\0');
    // Masking with 0xFF spreads the values over every byte value.
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

// Base64-looking text with the faults mail brings: blanks, stray
// characters, padding in odd places.
std::string RandomText(std::mt19937& random, size_t n)
{
    // The alphabet appears twice, so data characters are drawn more often than faults.
    const std::string pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                             "====\r\n\r\n \t*-.\x01\xff";
    std::string s(n, '\0');
    for (char& c : s) c = pool[random() % pool.size()];
    return s;
}
}

TEST(Base64, DecodesTableOfCases)
{
    struct Case {
        std::string Input, Output;
        bool Malformed;
    };
    const std::vector<Case> cases = {
        {"", "", false},
        {"Zg==", "f", false},
        {"Zm8=", "fo", false},
        {"Zm9v", "foo", false},
        {"Zm9vYmFy", "foobar", false},
        {"Zm9v\r\nYmFy\r\n", "foobar", false},
        {" Zm 9v\tYm\nFy ", "foobar", false},
        {"Zg", "f", false},              // padding left out
        {"Zm8", "fo", false},
        {"Zg=", "f", false},             // one "=" of two
        {"Zg==Zm8=", "ffo", false},      // two encoded blocks joined
        {"Zg=Zm8=", "ffo", true},        // "=" missing before the next block
        {"Z", "", true},                 // six bits make no byte
        {"Zm9v*YmFy", "foobar", true},   // a stray character is skipped
        {"=Zm9v", "foo", true},          // "=" where no group is open
        {"Zm9v=", "foo", true},
        {"Zg===", "f", true},
        {"\xff\x80Zg==", "f", true},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, to prove that Base64Decode writes
        // it.
        bool malformed = !c.Malformed;
        EXPECT_EQ(Base64Decode(c.Input, &malformed), c.Output) << c.Input;
        EXPECT_EQ(malformed, c.Malformed) << c.Input;
    }
}

TEST(Base64, EncodesStandardVectorsAndLines)
{
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) EXPECT_EQ(Base64Encode(plain), encoded);

    const std::string lines = Base64EncodeLines(std::string(100, 'x'));
    // 100 bytes encode to 34 groups, which is 136 characters. They split into a 76-character line
    // and a 60-character line, each with CR LF, for 140 in all.
    EXPECT_EQ(lines.find("\r\n"), 76u);
    EXPECT_EQ(lines.size(), 76u + 2 + 60 + 2);
}

TEST(Base64, RoundTripsWholeAndInPieces)
{
    std::mt19937 random(7);
    // 57 bytes encode to exactly 76 characters, one full line, so 56 and 58 test each side of that
    // break.
    for (size_t size : {0, 1, 2, 3, 56, 57, 58, 1000, 100000}) {
        const std::string data = RandomBytes(random, size);
        const std::string text = Base64EncodeLines(data);
        // The piece size text.size() + 1 sends the whole text in one Feed.
        for (size_t piece : {size_t(1), size_t(3), size_t(77), text.size() + 1}) {
            bool malformed = true;
            EXPECT_EQ(DecodeInPieces(text, piece, malformed), data) << size << " by " << piece;
            EXPECT_FALSE(malformed);
        }
    }
}

TEST(Base64, MatchesReferenceOnRandomTextWholeAndByteByByte)
{
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(random, random() % 200);
        bool expectedMalformed = false;
        const std::string expected = ReferenceDecode(text, expectedMalformed);
        // The text is fed whole, byte by byte, and in random slices of 1 to 9.
        for (size_t piece : {text.size() + 1, size_t(1), size_t(1 + random() % 9)}) {
            bool malformed = !expectedMalformed;
            ASSERT_EQ(DecodeInPieces(text, piece, malformed), expected) << text;
            ASSERT_EQ(malformed, expectedMalformed) << text;
        }
    }
}

TEST(Base64, NeverWritesPastTheStatedRoom)
{
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(random, random() % 40);
        cBase64Decoder decoder;
        std::string before;
        // Characters fed earlier may leave a group open, and the room computed from the new text
        // alone must still hold the output.
        decoder.Feed(RandomText(random, random() % 4), before);  // may leave a group open
        const size_t room = cBase64Decoder::MaxDecodedSize(text.size());
        // Sixteen '#' guard bytes after the room show any write beyond it.
        std::string buffer(room + 16, '#');
        const size_t n = decoder.Feed(text, buffer.data());
        ASSERT_LE(n, room);
        ASSERT_EQ(buffer.substr(room), std::string(16, '#'));
    }
}
