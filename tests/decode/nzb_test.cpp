/*
 * Exercises the NZB reader and writer. ParseNzb turns XML text into a cNzb holding files with
 * poster, date, subject, groups and segments, and on failure fills an error of the form "line N:
 * reason" while leaving the file list empty. WriteNzb produces text that ParseNzb reads back to
 * equal records. The tests cover a typical indexer file, malformed input and entity declarations,
 * the bounds in cNzbLimits, round trips with characters XML must escape, and PAR2 subject
 * recognition.
 */
#include "decode/unitNzb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The usual shape of a file from an indexer: a DOCTYPE naming an external
// DTD (never loaded), the namespace, a head, segments out of order.
const char* const GoodNzb =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE nzb PUBLIC \"-//x//DTD NZB 1.1//EN\" \"http://127.0.0.1:9/nzb-1.1.dtd\">\n"
    "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n"
    " <head><meta type=\"title\">Holiday</meta></head>\n"
    " <file poster=\"Joe &lt;joe@example.com&gt;\" date=\"1700000000\"\n"
    "       subject=\"[1/2] &quot;a&amp;b.bin&quot; yEnc (1/2)\">\n"
    "  <groups><group>alt.binaries.test</group><group> alt.test </group></groups>\n"
    "  <segments>\n"
    "   <segment bytes=\"500\" number=\"2\">part2@example.com</segment>\n"
    "   <segment bytes=\"700\" number=\"1\">part1@example.com</segment>\n"
    "   <segment bytes=\"9\" number=\"1\">again@example.com</segment>\n"
    "  </segments>\n"
    " </file>\n"
    " <file subject=\"b.par2 (1/1)\"><groups/><segments>\n"
    "   <segment number=\"1\"><![CDATA[<p@x>]]></segment></segments></file>\n"
    "</nzb>\n";

TEST(Nzb, GoodFileGivesEveryField)
{
    cNzb nzb;
    std::string error;
    // ASSERT stops the test on a failed parse, so the indexing below never runs on an empty list;
    // the error text is printed on failure.
    ASSERT_TRUE(ParseNzb(GoodNzb, nzb, error)) << error;
    ASSERT_EQ(nzb.Files.size(), 2u);
    const cNzbFile& a = nzb.Files[0];
    // Entity references in attributes come back decoded.
    EXPECT_EQ(a.Poster, "Joe <joe@example.com>");
    EXPECT_EQ(a.Date, 1700000000);
    EXPECT_EQ(a.Subject, "[1/2] \"a&b.bin\" yEnc (1/2)");
    // Group names are trimmed of the blanks around them.
    EXPECT_EQ(a.Groups, (std::vector<std::string>{"alt.binaries.test", "alt.test"}));
    // Bare ids gain angle brackets, and the 700-byte segment keeps number 1 because it stood
    // first.
    EXPECT_EQ(a.Segments, (std::vector<cNzbSegment>{{1, 700, "<part1@example.com>"},
                                                    {2, 500, "<part2@example.com>"}}));
    const cNzbFile& b = nzb.Files[1];
    EXPECT_EQ(b.Poster, "");
    // A missing bytes attribute reads as 0, and an id that already has brackets is not wrapped
    // again.
    EXPECT_EQ(b.Segments, (std::vector<cNzbSegment>{{1, 0, "<p@x>"}}));
}

std::string WithFile(const std::string& file)
{
    return "<?xml version=\"1.0\"?>\n<nzb>\n" + file + "\n</nzb>\n";
}

// A valid segment list, so each case can break exactly one other rule.
const std::string OneSegment = "<segments><segment number=\"1\">a@b</segment></segments>";

TEST(Nzb, MalformedFilesAreRefusedWithLineAndReason)
{
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE nzb [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n<nzb><file subject=\"&b;\">" +
        OneSegment + "</file></nzb>";
    // A SYSTEM entity naming a local file is refused at its declaration in the same way.
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE nzb [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n"
        "<nzb><file subject=\"&x;\">" + OneSegment + "</file></nzb>";
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"not XML", "<nzb>\n<head>\n</nzb>", "line 3: mismatched tag"},
        {"unclosed", WithFile("<file subject=\"s\">" + OneSegment), "line 4: mismatched tag"},
        {"other root", "<?xml version=\"1.0\"?>\n\n<rss/>", "line 3: the root element is <rss>, not <nzb>"},
        {"no files", "<nzb>\n</nzb>", "line 1: the NZB lists no files"},
        {"no subject", WithFile("<file poster=\"p\">" + OneSegment + "</file>"), "line 3: a <file> without a subject"},
        {"date", WithFile("<file subject=\"s\" date=\"soon\">" + OneSegment + "</file>"),
         "line 3: the date \"soon\" is not a number"},
        {"no segments", WithFile("<file subject=\"s\">\n<segments/>\n</file>"),
         "line 5: the file \"s\" has no segments"},
        {"segment number", WithFile("<file subject=\"s\"><segments>\n<segment number=\"0\">a@b</segment>"
                                    "</segments></file>"),
         "line 4: a <segment> without a number from 1"},
        {"bytes", WithFile("<file subject=\"s\"><segments>\n<segment number=\"1\" bytes=\"x\">a@b</segment>"
                           "</segments></file>"),
         "line 4: the bytes \"x\" of a segment are not a number"},
        {"id with a blank", WithFile("<file subject=\"s\"><segments><segment number=\"1\">a b@c\n</segment>"
                                     "</segments></file>"),
         "line 4: segment 1 has no usable message id"},
        {"id with a line break", WithFile("<file subject=\"s\"><segments><segment number=\"1\">"
                                          "a@b&#13;&#10;QUIT</segment></segments></file>"),
         "line 3: segment 1 has no usable message id"},
        {"empty id", WithFile("<file subject=\"s\"><segments><segment number=\"1\"> </segment>"
                              "</segments></file>"),
         "line 3: segment 1 has no usable message id"},
        {"entity bomb", bomb, "line 3: the entity declaration \"a\" is not allowed"},
        {"external entity", external, "line 3: the entity declaration \"x\" is not allowed"},
        {"undefined entity", WithFile("<file subject=\"&nope;\">" + OneSegment + "</file>"),
         "line 3: undefined entity"},
    };
    for (const auto& c : cases) {
        cNzb nzb;
        std::string error;
        // Every case must fail, give exactly its message, and leave nzb.Files empty, so no
        // half-read list reaches the caller.
        EXPECT_FALSE(ParseNzb(c.text, nzb, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(nzb.Files.empty()) << c.what;
    }
}

TEST(Nzb, SizeBoundsAreKept)
{
    // Small bounds make each limit easy to cross; "files at the bound" shows a count equal to a
    // limit is still accepted.
    cNzbLimits limits;
    limits.MaxFiles = 2;
    // This also bounds segment numbers: number 4 is refused with a limit of 3. Four segments all
    // numbered 1 are refused too, so duplicates count toward the limit even though a repeated
    // number is otherwise dropped.
    limits.MaxSegmentsPerFile = 3;
    limits.MaxGroupsPerFile = 1;
    // An attribute of 21 "x" and a segment text of 18 "x" plus "@bc", also 21 characters, both
    // exceed 20.
    limits.MaxTextLength = 20;
    const std::string file = "<file subject=\"s\">" + OneSegment + "</file>\n";
    const std::string seg = "<segment number=\"1\">a@b</segment>";
    const struct {
        const char* what;
        std::string text;
        std::string error;  // empty: accepted
    } cases[] = {
        {"files at the bound", WithFile(file + file), ""},
        {"one file too many", WithFile(file + file + file), "line 5: more files than the limit"},
        {"segment number too high",
         WithFile("<file subject=\"s\"><segments><segment number=\"4\">a@b</segment></segments></file>"),
         "line 3: segment number 4 is beyond the limit"},
        {"too many segments",
         WithFile("<file subject=\"s\"><segments>" + seg + seg + seg + seg + "</segments></file>"),
         "line 3: a file lists more segments than the limit"},
        {"too many groups",
         WithFile("<file subject=\"s\"><groups><group>a</group><group>b</group></groups>" + OneSegment +
                  "</file>"),
         "line 3: a file lists more groups than the limit"},
        {"long attribute", WithFile("<file subject=\"" + std::string(21, 'x') + "\">" + OneSegment + "</file>"),
         "line 3: an attribute is longer than the limit"},
        {"long text",
         WithFile("<file subject=\"s\"><segments><segment number=\"1\">" + std::string(18, 'x') +
                  "@bc</segment></segments></file>"),
         "line 3: a text is longer than the limit"},
    };
    for (const auto& c : cases) {
        cNzb nzb;
        std::string error;
        // The return must be true exactly when no error is expected, and the message must match,
        // empty on success.
        EXPECT_EQ(ParseNzb(c.text, nzb, error, limits), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    limits.MaxFileBytes = 100;
    cNzb nzb;
    std::string error;
    EXPECT_FALSE(ParseNzb(WithFile(file) + std::string(100, ' '), nzb, error, limits));
    EXPECT_EQ(error, "line 1: the file is larger than 100 bytes");
}

TEST(Nzb, WrittenFileReadsBackAsItWas)
{
    cNzb nzb;
    // The poster, subject and id hold quotes, ampersands, angle brackets, a tab, CR LF and "]]>".
    // An XML reader normalizes a literal tab or line break in an attribute to a blank, so equality
    // after reading back shows each of them was written in a form that survives.
    nzb.Files.push_back({"A \"B\" <a&b@c>\t'x'", 1234567890, "\"f&<g>.bin\" yEnc (1/2)\r\n",
                         {"alt.binaries.x", "a.b"},
                         {{1, 10, "<1&2@h>"}, {2, 20, "<3]]>4@h>"}}});
    // An empty poster, date 0, a UTF-8 subject, no groups and a first segment numbered 7 must also
    // come back unchanged.
    nzb.Files.push_back({"", 0, "caf\xC3\xA9.par2", {}, {{7, 0, "<x@y>"}}});
    std::string text, error;
    ASSERT_TRUE(WriteNzb(nzb, text, error)) << error;
    cNzb back;
    // On failure the written text is printed for inspection.
    ASSERT_TRUE(ParseNzb(text, back, error)) << error << "\n" << text;
    ASSERT_EQ(back.Files.size(), 2u);
    EXPECT_EQ(back.Files[0], nzb.Files[0]);
    EXPECT_EQ(back.Files[1], nzb.Files[1]);
}

TEST(Nzb, WritingCleansWhatXmlCannotCarryAndRefusesBadIds)
{
    cNzb nzb;
    // The poster holds a control byte XML 1.0 cannot carry, and the subject holds a byte that is
    // not valid UTF-8; writing still succeeds.
    nzb.Files.push_back({"\x01z", 0, "caf\xE9", {}, {{1, 0, "<a@b>"}}});
    std::string text, error;
    ASSERT_TRUE(WriteNzb(nzb, text, error));
    cNzb back;
    ASSERT_TRUE(ParseNzb(text, back, error)) << error;
    // The control byte comes back as a blank.
    EXPECT_EQ(back.Files[0].Poster, " z");
    EXPECT_EQ(back.Files[0].Subject, "caf\xC3\xA9");  // Windows-1252 read as such

    // Ids without brackets, with a blank or a line break inside, or empty must be refused.
    for (const char* bad : {"<a b@c>", "a@b", "<a@b>\r\nQUIT", ""}) {
        nzb.Files[0].Segments[0].MessageID = bad;
        // Reset each round so the next check shows that a failed write leaves the output string as
        // it was.
        text = "untouched";
        EXPECT_FALSE(WriteNzb(nzb, text, error)) << bad;
        EXPECT_EQ(text, "untouched");
        EXPECT_NE(error.find("not a message id"), std::string::npos) << error;
    }
}

TEST(Nzb, Par2Subjects)
{
    const struct {
        const char* subject;
        bool par2;
    } cases[] = {
        {"[1/3] - \"set.par2\" yEnc (1/1)", true},
        {"set.vol00+01.PAR2 (1/2)", true},
        {"set.par2", true},
        {"\"set.par2x.bin\" yEnc (1/2)", false},
        {"set.par (1/1)", false},
    };
    // ".par2" counts in any case when it ends the name, whether the name is quoted or followed by
    // a part counter. A longer extension such as ".par2x.bin" and a bare ".par" do not count.
    for (const auto& c : cases) EXPECT_EQ(IsPar2Subject(c.subject), c.par2) << c.subject;
}

}  // namespace
