// The streaming dot decoder, fed whole, one byte at a time and in random
// cuts, against a slow and obviously correct line-by-line reference.

#include "nntp/unitDotDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::string_literals;

// The data before the end line, lines unstuffed, without the final break.
// Empty optional-like result when there is no end line.
bool ReferenceDecode(const std::string& wire, std::string& data)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = wire.find("\r\n", start);
        if (end == std::string::npos) return false;
        std::string line = wire.substr(start, end - start);
        start = end + 2;
        if (line == ".") break;
        if (!line.empty() && line[0] == '.') line.erase(0, 1);
        lines.push_back(line);
    }
    data.clear();
    for (size_t i = 0; i < lines.size(); ++i) data += (i ? "\r\n" : "") + lines[i];
    return true;
}

// Feeds the wire bytes cut at the given sizes (cycled); true when the end
// line was found.
bool Decode(const std::string& wire, const std::vector<size_t>& cuts, std::string& data)
{
    cDotDecoder decoder;
    data.clear();
    size_t at = 0;
    for (size_t i = 0; at < wire.size(); ++i) {
        const size_t n = std::min(cuts[i % cuts.size()], wire.size() - at);
        if (decoder.Feed(std::string_view(wire).substr(at, n), data)) return true;
        at += n;
    }
    return decoder.Finished();
}

TEST(DotDecoder, KnownReplies)
{
    struct Case { std::string wire, data; };
    const Case cases[] = {
        {".\r\n", ""},
        {"one\r\n..two\r\n.\r\n", "one\r\n.two"},
        {"\r\n\r\n.\r\n", "\r\n"},
        {"..\r\n.\r\n", "."},
        {"a\rb\nc\r\r\n.\r\n", "a\rb\nc\r"},
        {".\rx\r\n.\r\n", "\rx"},
        {"x\0y\r\n.\r\ntrailing bytes"s, "x\0y"s},
    };
    for (const auto& c : cases)
        for (size_t cut : {c.wire.size(), size_t(1), size_t(2), size_t(3)}) {
            std::string data;
            EXPECT_TRUE(Decode(c.wire, {cut}, data));
            EXPECT_EQ(data, c.data) << "cut " << cut;
        }
}

TEST(DotDecoder, WithoutAnEndLineItIsNotFinished)
{
    std::string data;
    EXPECT_FALSE(Decode("text\r\n.\r", {1}, data));
    EXPECT_FALSE(Decode("text\r\n.x\r\n", {100}, data));
    EXPECT_EQ(data, "text\r\nx");
}

TEST(DotDecoder, RandomRepliesMatchTheReference)
{
    std::mt19937 random(20240101);
    const std::string pieces[] = {".", "..", "\r", "\n", "\r\n", "a", "bc", "\0"s, "\r\n.", "\r\n.."};
    for (int round = 0; round < 3000; ++round) {
        std::string wire;
        const int count = int(random() % 30);
        for (int i = 0; i < count; ++i) wire += pieces[random() % std::size(pieces)];
        wire += "\r\n.\r\n";
        std::string expected;
        ASSERT_TRUE(ReferenceDecode(wire, expected));
        std::vector<size_t> cuts;
        for (int i = 0; i < 5; ++i) cuts.push_back(1 + random() % 6);
        for (const auto& c : {std::vector<size_t>{wire.size()}, std::vector<size_t>{1}, cuts}) {
            std::string data;
            ASSERT_TRUE(Decode(wire, c, data));
            ASSERT_EQ(data, expected) << "wire " << ::testing::PrintToString(wire);
        }
    }
}

}  // namespace
