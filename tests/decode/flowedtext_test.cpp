/*
 * Table tests for ReflowFlowedText, which joins flowed-text lines ending in a blank into
 * paragraphs, and for FlowedFormatOf, which reads the format and delsp parameters from a
 * Content-Type header. A soft break joins only lines of the same quote depth. A leading stuffing
 * blank is removed, and with delsp the trailing blank goes as well. A final soft break or a
 * separator after a hard break stays on its own line.
 */
#include "decode/unitFlowedText.h"

#include <gtest/gtest.h>

namespace {
TEST(FlowedText, SoftBreaksJoinWithinOneQuoteDepth)
{
    struct Case {
        const char* What;
        cStringList Lines;
        bool DelSp;
        cStringList Expected;
    } cases[] = {
        {"soft breaks keep their blank", {"one ", "two ", "three", "four"}, false, {"one two three", "four"}},
        {"delsp takes the blank out", {"Lang", "wort ", "teil"}, true, {"Lang", "wortteil"}},
        {"quotes join at the same depth", {"> a ", "> b", ">> c ", ">>d"}, false, {"> a b", ">> c d"}},
        {"a change of depth ends the paragraph", {"> a ", "b ", ">> c"}, false, {"> a ", "b ", ">> c"}},
        {"space-stuffing goes", {" From here", "  two blanks"}, false, {"From here", " two blanks"}},
        {"the signature separator stays", {"text ", "-- ", "sig"}, false, {"text -- ", "sig"}},
        {"the separator after a hard break", {"text", "-- ", "sig ", "more"}, true, {"text", "-- ", "sigmore"}},
        {"empty quoted lines", {"> ", ">", "x"}, false, {">", ">", "x"}},
        {"a soft break at the end", {"last "}, false, {"last "}},
        {"nothing", {}, false, {}},
    };
    // What is streamed so a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(ReflowFlowedText(c.Lines, c.DelSp), c.Expected) << c.What;
}

TEST(FlowedText, TheFormatComesFromTheContentType)
{
    struct Case {
        cStringList Headers;
        bool Flowed, DelSp;
    } cases[] = {
        {{"Content-Type: text/plain; format=flowed"}, true, false},
        {{"Content-Type: text/plain; charset=utf-8;", "\tformat=\"Flowed\"; delsp=yes"}, true, true},
        {{"Content-Type: text/plain; delsp=yes"}, false, false},
        {{"Content-Type: text/plain; format=fixed"}, false, false},
        {{"Subject: format=flowed"}, false, false},
    };
    // Parameter names and quoted values match regardless of case and may sit on a folded line.
    // delsp counts only with format=flowed, and the same text in another header is ignored.
    for (const auto& c : cases) {
        const cFlowedFormat format = FlowedFormatOf(c.Headers);
        EXPECT_EQ(format.Flowed, c.Flowed) << c.Headers.front();
        EXPECT_EQ(format.DelSp, c.DelSp) << c.Headers.front();
    }
}
}
