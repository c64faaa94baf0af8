// The lines of "Headers.txt" reach an article's header block only when each
// is one well-formed header line the program does not write itself.

#include "model/unitHeaderLines.h"
#include "model/unitNewsUtils.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(HeaderLines, MalformedExtraLinesStayOutOfTheHeaderBlock)
{
    cScopedRecordingPlatform scope;
    cMessage msg;
    msg.From = "Jane <jane@example.com>";
    msg.Subject = "Hello";
    msg.Newsgroups = "alt.test";
    msg.MessageID = "<Usenet.abcdefgh@localhost>";
    cStringList block;
    BuildHeaderBlock(msg, block,
                     {false,
                      {"X-Face: abc", "", "Organization: Home\r\nNewsgroups: alt.evil", "Bad Name: x",
                       "Newsgroups: alt.evil", "no colon", "X-Empty:", "X-Ok:fine"}});
    const cStringList extra(block.end() - 2, block.end());
    EXPECT_EQ(extra, (cStringList{"X-Face: abc", "X-Ok:fine"}));
    EXPECT_EQ(block[block.size() - 3], "Content-Transfer-Encoding: 7bit");
}

TEST(HeaderLines, NamesArePrintableAsciiWithoutBlanksOrColons)
{
    EXPECT_EQ(ExtraHeaderLineProblem("X-Mailing-List: tidora"), "");
    EXPECT_EQ(ExtraHeaderLineProblem("X-8bit: caf\xc3\xa9"), "");
    EXPECT_EQ(ExtraHeaderLineProblem("X\tTab: x"), "\"X\tTab\" is not a valid header name");
    EXPECT_EQ(ExtraHeaderLineProblem("X-Caf\xc3\xa9: x"), "\"X-Caf\xc3\xa9\" is not a valid header name");
    EXPECT_EQ(ExtraHeaderLineProblem(std::string("X-Nul: a\0b", 10)),
              "it holds a line break or another control character");
}

} // namespace
