/*
 * Tests the conversion of plain article lines to HTML and the line wrapper. Html runs lines
 * through TextToHTML with three fixed colour strings, Body checks the fixed html/body wrapper and
 * strips it, and Line takes the single converted line. Anchor, Level1 and Level2 build the exact
 * markup expected for links and quote levels, so each case is one string comparison. The wrap
 * tests pin WrapText and WrapLines against hand-written cases and against ReferenceWrap, a slow
 * restatement of the wrap rules, on seeded random text.
 */
#include "decode/unitTextToHTML.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The two quote-level colours and the signature colour, already in the quoted hex form
// ColourToHTML returns, so they can be spliced straight into expected font tags.
const std::string C1 = "\"#C5673A\"", C2 = "\"#0000A0\"", Sig = "\"#808040\"";

// Tests that pass no options convert with a value-initialised cTextToHTMLOptions; only the muting
// tests override it.
cStringList Html(const cStringList& lines, cTextToHTMLOptions options = {})
{
    return TextToHTML(lines, C1, C2, Sig, options);
}

// The converted lines between "<body>" and "</body>".
cStringList Body(const cStringList& lines, cTextToHTMLOptions options = {})
{
    // Every output is checked for the four wrapper lines before the body is sliced out, so each
    // test also checks the envelope.
    const cStringList html = Html(lines, options);
    EXPECT_GE(html.size(), 4u);
    EXPECT_EQ(html[0], "<html>");
    EXPECT_EQ(html[1], "<body>");
    EXPECT_EQ(html[html.size() - 2], "</body>");
    EXPECT_EQ(html.back(), "</html>");
    return cStringList(html.begin() + 2, html.end() - 2);
}

// at(0) throws on an empty body instead of reading past it; single-line inputs are expected to
// give exactly one converted line.
std::string Line(const std::string& line) { return Body({line}).at(0); }

std::string Anchor(const std::string& href, const std::string& text)
{
    // The expected anchor has CRLF between "<a" and "href=" and an unquoted href, to match the
    // converter's output byte for byte.
    return "<a\r\nhref=" + href + ">" + text + "</a>";
}

// A whole converted line inside a font tag, with one blank on each side of it; Level1 uses C1 and
// Level2 uses C2.
std::string Level1(const std::string& converted) { return "<font color=" + C1 + "> " + converted + " </font>"; }
std::string Level2(const std::string& converted) { return "<font color=" + C2 + "> " + converted + " </font>"; }

TEST(TextToHTML, ColourToHTML)
{
    // Ties the fixed colour strings above to the integers that produce them.
    EXPECT_EQ(ColourToHTML(3827653), C1);
    EXPECT_EQ(ColourToHTML(10485760), C2);
    EXPECT_EQ(ColourToHTML(4227200), Sig);
    EXPECT_EQ(ColourToHTML(0), "\"#000000\"");
    EXPECT_EQ(ColourToHTML(-2147483643), "\"#050000\""); // a system colour: its low bytes
}

TEST(TextToHTML, EmptyInputGivesAnEmptyDocument)
{
    // With no input only the wrapper remains, so Body would return an empty list here.
    EXPECT_EQ(Html({}), (cStringList{"<html>", "<body>", "</body>", "</html>"}));
}

TEST(TextToHTML, TheArticlesOwnMarkupShowsAsText)
{
    // Blanks become &nbsp; and <, > and & are escaped, so code or HTML in an article shows
    // literally; an already escaped "&amp;" is escaped again, and an empty line still gives
    // "<br>".
    EXPECT_EQ(Line("#include <stdio.h>"), "#include&nbsp;&lt;stdio.h&gt;<br>");
    EXPECT_EQ(Line("if (a < b && c > d)"), "if&nbsp;(a&nbsp;&lt;&nbsp;b&nbsp;&amp;&amp;&nbsp;c&nbsp;&gt;&nbsp;d)<br>");
    EXPECT_EQ(Line("<b>not bold</b>&amp;"), "&lt;b&gt;not&nbsp;bold&lt;/b&gt;&amp;amp;<br>");
    EXPECT_EQ(Line(""), "<br>");
}

TEST(TextToHTML, LinksAndAddresses)
{
    struct Case {
        std::string Text, Html;
    };
    const Case cases[] = {
        // A comma is a link character; a blank or a parenthesis ends the link.
        {"see http://x.org/a?b=1&c=2, ok",
         "see&nbsp;" + Anchor("http://x.org/a?b=1&amp;c=2,", "http://x.org/a?b=1&amp;c=2,") + "&nbsp;ok<br>"},
        {"(http://x.org/)", "(" + Anchor("http://x.org/", "http://x.org/") + ")<br>"},
        {"<http://x.org/>", "&lt;" + Anchor("http://x.org/", "http://x.org/") + "&gt;<br>"},
        // Only the first link of a prefix; detection is case-sensitive.
        {"http://a.org http://b.org",
         Anchor("http://a.org", "http://a.org") + "&nbsp;http://b.org<br>"},
        {"HTTP://A.ORG", "HTTP://A.ORG<br>"},
        // Secure addresses are links too, each prefix with its own first link.
        {"see https://x.org/a.",
         "see&nbsp;" + Anchor("https://x.org/a.", "https://x.org/a.") + "<br>"},
        {"https://a.org http://b.org https://c.org",
         Anchor("https://a.org", "https://a.org") + "&nbsp;" + Anchor("http://b.org", "http://b.org") +
             "&nbsp;https://c.org<br>"},
        {"ftp://ftp.x.org/pub", Anchor("ftp://ftp.x.org/pub", "ftp://ftp.x.org/pub") + "<br>"},
        // A link ends where the next one starts.
        {"ftp://a.org/http://b.org",
         Anchor("ftp://a.org/", "ftp://a.org/") + Anchor("http://b.org", "http://b.org") + "<br>"},
        {"http://a.org/?u=ftp://b.org",
         Anchor("http://a.org/?u=ftp://b.org", "http://a.org/?u=ftp://b.org") + "<br>"},
        // mailto: is a link; a line with it gets no address detection.
        {"mailto:joe@x.org or ann@y.org",
         Anchor("mailto:joe@x.org", "mailto:joe@x.org") + "&nbsp;or&nbsp;ann@y.org<br>"},
        // Addresses keep a full stop; only the first "@" is tried.
        {"write joe@example.com.",
         "write&nbsp;" + Anchor("mailto:joe@example.com.", "joe@example.com.") + "<br>"},
        {"<joe@example.com>",
         "&lt;" + Anchor("mailto:joe@example.com", "joe@example.com") + "&gt;<br>"},
        {"joe@localhost and ann@y.org", "joe@localhost&nbsp;and&nbsp;ann@y.org<br>"},
        {"@x.org", "@x.org<br>"},
        {"http://joe@x.org/", Anchor("http://joe@x.org/", "http://joe@x.org/") + "<br>"},
        {"a@b.cohttp://x.org",
         Anchor("mailto:a@b.co", "a@b.co") + Anchor("http://x.org", "http://x.org") + "<br>"},
        {"caf\xC3\xA9 http://x.org/\xC3\xA9",
         "caf\xC3\xA9&nbsp;" + Anchor("http://x.org/", "http://x.org/") + "\xC3\xA9<br>"},
    };
    // Streaming c.Text into the message names the failing case, since all cases share one check.
    for (const auto& c : cases) EXPECT_EQ(Line(c.Text), c.Html) << c.Text;
}

TEST(TextToHTML, QuoteLevels)
{
    struct Case {
        std::string Text, Html;
    };
    // From the cases: depth counts '>' after leading blanks, with single blanks allowed between
    // them. So "> > a" is level 2 but ">  > a" stops at level 1, three or more '>' still use the
    // level-2 colour, and a '>' after other text is no quote.
    const Case cases[] = {
        {"> a", Level1("&gt;&nbsp;a<br>")},
        {"  >a", Level1("&nbsp;&nbsp;&gt;a<br>")},
        {">> a", Level2("&gt;&gt;&nbsp;a<br>")},
        {"> > a", Level2("&gt;&nbsp;&gt;&nbsp;a<br>")},
        {">>> a", Level2("&gt;&gt;&gt;&nbsp;a<br>")},
        {">  > a", Level1("&gt;&nbsp;&nbsp;&gt;&nbsp;a<br>")},
        {"a > b", "a&nbsp;&gt;&nbsp;b<br>"},
        {"> see http://x.org", Level1("&gt;&nbsp;see&nbsp;" + Anchor("http://x.org", "http://x.org") + "<br>")},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.Text), c.Html) << c.Text;
}

TEST(TextToHTML, Signature)
{
    // Only a line that is "--" after trimming blanks opens the signature colour, and it is output
    // trimmed; the colour is closed by a lone "</font>" line after the last input line.
    const cStringList body = Body({"text", " -- ", "Joe", "-- not a marker"});
    EXPECT_EQ(body, (cStringList{"text<br>", "<font color=" + Sig + ">--<br>", "Joe<br>",
                                 "--&nbsp;not&nbsp;a&nbsp;marker<br>", "</font>"}));
    // A quoted line after the signature closes its colour.
    EXPECT_EQ(Body({"--", "> q", "after"}),
              (cStringList{"<font color=" + Sig + ">--<br>", "</font> " + Level1("&gt;&nbsp;q<br>"),
                           "after<br>"}));
}

TEST(TextToHTML, LongQuoteBlocks)
{
    const std::string open = "<font color=" + C1 + ">";
    // A line starting "<<" opens the C1 colour, written with a blank after "&lt;&lt;"; a line
    // ending in ">>" ends the block, and its "</font>" comes as a separate line. Quoted lines
    // inside the block get no colour of their own.
    EXPECT_EQ(Body({"<<quote", "> inside", "end>>", "> after"}),
              (cStringList{open + "&lt;&lt; quote<br>", "&gt;&nbsp;inside<br>", "end&gt;&gt;<br>",
                           "</font>", Level1("&gt;&nbsp;after<br>")}));
    // One line can open and close a block; ">>" before the end does not close it.
    EXPECT_EQ(Body({"<<all>>", "x"}), (cStringList{open + "&lt;&lt; all&gt;&gt;<br>", "</font>", "x<br>"}));
    // No line here ends with ">>", so the expected output has no closing "</font>" line.
    EXPECT_EQ(Body({"<<", "a >> b >>", "c"}),
              (cStringList{open + "&lt;&lt; <br>", "a&nbsp;&gt;&gt;&nbsp;b&nbsp;&gt;&gt;<br>", "c<br>"}));
}

TEST(TextToHTML, MutesLongRunsOfQuotedLines)
{
    cTextToHTMLOptions options;
    options.LimitQuotedLines = true;
    options.QuotedLinesLimit = 6;
    // Ten identical level-2 lines, then a plain line and a level-1 line: 6 kept + 1 muted + 2 = 9
    // body lines.
    cStringList lines(10, "> > quoted");
    lines.push_back("reply");
    lines.push_back("> again");
    const cStringList body = Body(lines, options);
    ASSERT_EQ(body.size(), 9u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(body[i], Level2("&gt;&nbsp;&gt;&nbsp;quoted<br>"));
    // The muted line repeats the escaped quote prefix once and stands for the four lines past the
    // limit.
    EXPECT_EQ(body[6], Level2("&gt; &gt; ... (muted) <br>"));
    EXPECT_EQ(body[7], "reply<br>");
    EXPECT_EQ(body[8], Level1("&gt;&nbsp;again<br>"));

    // A prefix as long as the bound is not repeated on the muted line.
    options.QuotedLinesLimit = 0;
    options.WrapColumnSize = 3;
    // A limit of 0 mutes from the first quoted line, so the single input gives only the muted
    // line.
    EXPECT_EQ(Body({">>> deep"}, options), (cStringList{Level2("... (muted) <br>")}));
}

TEST(TextToHTML, ACutLineStillClosesTheSignatureColour)
{
    cTextToHTMLOptions options;
    options.LimitQuotedLines = true;
    options.QuotedLinesLimit = 1;
    // Expected trace: "> a", the muted line, the signature "--", then "plain". "> c" gives no line
    // of its own, yet the signature colour is still closed at the start of "plain".
    const cStringList body = Body({"> a", "> b", "--", "> c", "plain"}, options);
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body[3], "</font> plain<br>");
    size_t opens = 0, closes = 0;
    for (const auto& line : body) {
        // Each search restarts one past the last hit, so every tag is counted once; equal counts
        // mean the font tags balance.
        for (size_t p = line.find("<font"); p != std::string::npos; p = line.find("<font", p + 1)) ++opens;
        for (size_t p = line.find("</font>"); p != std::string::npos; p = line.find("</font>", p + 1)) ++closes;
    }
    EXPECT_EQ(opens, closes);
}

// ---- Wrapping

TEST(WrapText, LongLines)
{
    const std::string hundred(100, 'x');
    // A 100-character word has no break character, so it is cut at 71 characters plus '-' (72 in
    // all), and the 29-character rest gets a trailing blank; a line of exactly 72 keeps no blank.
    EXPECT_EQ(WrapText(hundred, 72), std::string(71, 'x') + "-\r\n" + std::string(29, 'x') + " \r\n");
    EXPECT_EQ(WrapText(std::string(72, 'x'), 72), std::string(72, 'x') + "\r\n");
    EXPECT_EQ(WrapText("one two three four", 9), "one two \r\nthree \r\nfour \r\n");
    // '-' is a break character that stays on the first part.
    EXPECT_EQ(WrapText("well-known", 6), "well-\r\nknown \r\n");
    // LF, CRLF and a lone CR all end a line, and every line is written back with CRLF.
    EXPECT_EQ(WrapText("a\nb\r\nc\r", 72), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(WrapText("", 72), "");
    EXPECT_EQ(WrapText("\n\n", 72), "\r\n\r\n");
}

TEST(WrapText, QuotedParagraphsFlowOn)
{
    // The tail joins a next line with the same prefix ...
    EXPECT_EQ(WrapText("> aaa bbb ccc\r\n> ddd", 10), "> aaa bbb \r\n> ccc ddd\r\n");
    // ... but not a line with another prefix, or an empty one.
    EXPECT_EQ(WrapText("> aaa bbb ccc\r\n>> ddd", 10), "> aaa bbb \r\n> ccc \r\n>> ddd\r\n");
    EXPECT_EQ(WrapText("> aaa bbb ccc\r\n", 10), "> aaa bbb \r\n> ccc \r\n");
    EXPECT_EQ(WrapText("> aaa bbb ccc\r\n>\r\n", 10), "> aaa bbb \r\n> ccc \r\n>\r\n");
    // Unquoted text flows the same way: the tail "ccc " joins "ddd", but an empty line between
    // them stops the join.
    EXPECT_EQ(WrapText("aaa bbb ccc\r\n\r\nddd", 8), "aaa bbb \r\nccc \r\n\r\nddd\r\n");
    EXPECT_EQ(WrapText("aaa bbb ccc\r\nddd", 8), "aaa bbb \r\nccc ddd\r\n");
}

TEST(WrapText, EndsOnPrefixesWithoutRoomAndNarrowWidths)
{
    // 71 '>' at width 72: the prefix plus one character would fill the width, so the prefix is not
    // repeated, and every output line must still fit.
    const std::string line = std::string(71, '>') + std::string(50, 'x');
    const std::string wrapped = WrapText(line, 72);
    for (const auto& l : ListFromText(wrapped)) EXPECT_LE(l.size(), 72u);
    // At width 2 each part is one character plus '-'; widths below 2 leave the text unwrapped,
    // which is why the random test uses widths from 2 up.
    EXPECT_EQ(WrapText(std::string(5, 'x'), 2), "x-\r\nx-\r\nx-\r\nx-\r\nx \r\n");
    EXPECT_EQ(WrapText("abc", 1), "abc\r\n");
    EXPECT_EQ(WrapText("abc", 0), "abc\r\n");
    EXPECT_EQ(WrapText("abc", -5), "abc\r\n");
}

TEST(WrapText, NeverCutsInsideAUtf8Character)
{
    std::string accents;
    // 60 two-byte characters make 120 bytes. Cutting at 71 bytes would split the 36th character,
    // so the cut moves back to 70 bytes and the last 50 bytes follow with a blank.
    for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";
    const cStringList lines = ListFromText(WrapText(accents, 72));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], accents.substr(0, 70) + "-");
    EXPECT_EQ(lines[1], accents.substr(70) + " ");
}

// The wrap as the rules are written: a list that grows while it is worked on.
cStringList ReferenceWrap(cStringList lines, size_t width)
{
    // The leading run of '>' and blanks; a run at least as long as the width counts as no prefix.
    auto prefixOf = [width](const std::string& s) {
        size_t n = 0;
        while (n < s.size() && (s[n] == '>' || s[n] == ' ')) ++n;
        return n >= width ? std::string() : s.substr(0, n);
    };
    // lines grows during the loop: a tail inserted at i+1 is checked on the next pass, so a long
    // line is cut again and again.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (line.size() <= width) continue;
        std::string p = prefixOf(line);
        if (p.size() + 1 >= width) p.clear();
        size_t keep = 0, tailAt = 0;
        // Scans back from the width for the last blank, tab, '-', '.' or '?' past the prefix and
        // keeps it on this line. Example: "one two three four" at width 9 finds the blank at index
        // 7, giving "one two " and the tail "three four".
        for (size_t k = width; k > p.size() && !keep; --k)
            if (std::string(" \t-.?").find(line[k - 1]) != std::string::npos) keep = tailAt = k;
        // With no break character the cut is at width-1, leaving room for the '-' added on the
        // next line.
        std::string tail = line.substr(keep ? tailAt : width - 1);
        line = keep ? line.substr(0, keep) : line.substr(0, width - 1) + "-";
        // The trailing blank keeps the tail apart from the words it is joined to.
        if (tail.back() != ' ') tail += ' ';
        // The tail joins the next line only if that line is longer than the prefix and has the
        // same prefix, so ">" after "> " text starts a new line instead.
        if (i + 1 < lines.size() && lines[i + 1].size() > p.size() && prefixOf(lines[i + 1]) == p)
            lines[i + 1].insert(p.size(), tail);
        else
            lines.insert(lines.begin() + i + 1, p + tail);
    }
    return lines;
}

TEST(WrapText, MatchesTheRulesOnRandomText)
{
    std::mt19937 random(12345);
    // Repeated 'a' makes long words likely, and the blanks, '>', break characters and tab make
    // prefixes and cut points frequent.
    const std::string alphabet = "aaaaaaab  >>-.?\t";
    for (int round = 0; round < 3000; ++round) {
        cStringList lines(random() % 6);
        for (auto& line : lines) {
            // About one line in three is up to 199 characters long; the rest are under 30.
            const size_t length = random() % 3 == 0 ? random() % 200 : random() % 30;
            for (size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
        }
        const int width = 2 + static_cast<int>(random() % 40);
        const cStringList expected = ReferenceWrap(lines, width);
        ASSERT_EQ(WrapLines(lines, width), expected) << "round " << round;
        // The list form and the joined text form must both give the reference result.
        ASSERT_EQ(WrapText(ListText(lines), width), ListText(expected)) << "round " << round;
    }
}

} // namespace
