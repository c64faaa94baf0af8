/*
 * Tests PresentBody, which turns a message record into display pieces of plain text or HTML,
 * wrapped and coloured by cBodyPresentationOptions, without changing the record's body. Options()
 * gives a narrow wrap column and fixed colours, and PlainMessage builds an owned record around a
 * body. The tests cover wrapping with HTML conversion, reflowing flowed text before the wrap, HTML
 * bodies and records without a body. They also cover splitting long bodies into whole HTML pieces
 * and reading the options from the options file.
 */
#include "config/unitOptionKeys.h"
#include "decode/unitBodyPresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

cBodyPresentationOptions Options()
{
    cBodyPresentationOptions options;
    // Column 10 makes "aaaa bbbb cccc" break after the second word.
    options.WrapColumnSize = 10;
    options.SingleQuoteColour = 0x3A67C5;
    options.DoubleQuoteColour = 0xA00000;
    options.SignatureColour = 0x408080;
    return options;
}

cMessageRef PlainMessage(const cStringList& body)
{
    // Adopt takes ownership of the new record. A true argument gives it body lists, and the
    // empty-document test passes false.
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    *msg->Body = body;
    return msg;
}

TEST(BodyPresentation, WrapsAndConvertsWithoutChangingTheRecord)
{
    const cStringList body = {"aaaa bbbb cccc", "> quoted"};
    const cMessageRef msg = PlainMessage(body);
    const cPresentedBody shown = PresentBody(*msg, Options());
    ASSERT_TRUE(shown.IsHtml);
    ASSERT_EQ(shown.Pieces.size(), 1u);
    // Colour 0x3A67C5 appears as #C5673A, so its byte order is reversed for HTML. Blanks become
    // &nbsp; and each shown line ends in <br>.
    EXPECT_EQ(shown.Pieces[0],
              "<html>\n<body>\naaaa&nbsp;bbbb&nbsp;<br>\ncccc&nbsp;<br>\n"
              "<font color=\"#C5673A\"> &gt;&nbsp;quoted<br> </font>\n</body>\n</html>\n");
    EXPECT_EQ(*msg->Body, body);
}

TEST(BodyPresentation, PlainTextAndUnwrappedBodies)
{
    const cMessageRef msg = PlainMessage({"aaaa bbbb cccc", "<b>"});
    cBodyPresentationOptions options = Options();
    options.ConvertToHTML = false;
    options.AutoWrap = false;
    const cPresentedBody shown = PresentBody(*msg, options);
    EXPECT_FALSE(shown.IsHtml);
    // With no conversion and no wrap, lines are joined with "\n", and "<b>" stays as written.
    EXPECT_EQ(shown.Pieces, std::vector<std::string>{"aaaa bbbb cccc\n<b>\n"});
}

TEST(BodyPresentation, FlowedTextIsJoinedIntoParagraphsBeforeTheWrap)
{
    const cStringList body = {"one two ", "three four ", "five", "> quoted ", "> on"};
    cMessageRef msg = PlainMessage(body);
    cBodyPresentationOptions options = Options();
    options.ConvertToHTML = false;
    options.WrapColumnSize = 72;
    // Without a flowed Content-Type, the trailing blanks stay and no lines are joined even at
    // column 72.
    EXPECT_EQ(PresentBody(*msg, options).Pieces.front(), "one two \nthree four \nfive\n> quoted \n> on\n");

    *msg->Headers = {"Content-Type: text/plain; charset=UTF-8;", " format=flowed; delsp=no"};
    // The parameters are found across a folded continuation line. With delsp=no the trailing blank
    // stays as the word gap, and quoted lines join only among themselves.
    EXPECT_EQ(PresentBody(*msg, options).Pieces.front(), "one two three four five\n> quoted on\n");
    *msg->Headers = {"Content-Type: text/plain; format=flowed; delsp=yes"};
    // With delsp=yes the trailing blank is removed, so the words run together.
    EXPECT_EQ(PresentBody(*msg, options).Pieces.front(), "one twothree fourfive\n> quotedon\n");
    EXPECT_EQ(*msg->Body, body);
}

TEST(BodyPresentation, HtmlBodiesShowAsTheyAre)
{
    cMessageRef msg = PlainMessage({"plain"});
    // Setting IsHTML makes HtmlBody, passed through as is, take the place of Body.
    msg->IsHTML = 1;
    *msg->HtmlBody = {"<p>Hello</p>", "<b>there</b>"};
    const cPresentedBody shown = PresentBody(*msg, Options());
    EXPECT_TRUE(shown.IsHtml);
    EXPECT_EQ(shown.Pieces, std::vector<std::string>{"<p>Hello</p>\n<b>there</b>\n"});
}

TEST(BodyPresentation, ARecordWithoutBodyShowsAnEmptyDocument)
{
    const cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    const cPresentedBody shown = PresentBody(*msg, Options());
    EXPECT_EQ(shown.Pieces, std::vector<std::string>{"<html>\n<body>\n</body>\n</html>\n"});
}

// Every piece is whole HTML: a colour open across the cut is closed at the
// end of one piece and opened again at the start of the next.
TEST(BodyPresentation, LongBodiesComeInWholePieces)
{
    cStringList body;
    for (int i = 0; i < 40; ++i) body.push_back("> line " + std::to_string(i));
    body.push_back("-- ");
    for (int i = 0; i < 40; ++i) body.push_back("sig " + std::to_string(i));
    const cMessageRef msg = PlainMessage(body);
    cBodyPresentationOptions options = Options();
    options.AutoWrap = false;
    // 40 quoted lines, a separator and 40 signature lines with 200 as the third argument must come
    // out in more than three pieces.
    const cPresentedBody shown = PresentBody(*msg, options, 200);
    ASSERT_GT(shown.Pieces.size(), 3u);
    std::string joined;
    for (const std::string& piece : shown.Pieces) {
        EXPECT_GE(piece.size(), 1u);
        size_t opens = 0, closes = 0;
        // Open and close tags are counted inside each piece separately.
        for (size_t p = piece.find("<font"); p != std::string::npos; p = piece.find("<font", p + 1)) ++opens;
        for (size_t p = piece.find("</font>"); p != std::string::npos; p = piece.find("</font>", p + 1)) ++closes;
        EXPECT_EQ(opens, closes) << piece;
        joined += piece;
    }
    // Only the first piece starts the document, and the last one holds the end of the signature.
    EXPECT_EQ(shown.Pieces[0].rfind("<html>\n<body>\n", 0), 0u);
    EXPECT_NE(shown.Pieces.back().find("sig&nbsp;39"), std::string::npos);
    EXPECT_NE(joined.find("line&nbsp;39"), std::string::npos);
}

TEST(BodyPresentation, OptionsComeFromTheOptionsFile)
{
    // mkdtemp replaces the XXXXXX in a writable buffer, and name.data() is writable.
    std::string name = (fs::temp_directory_path() / "tidora-present-XXXXXX").string();
    const std::string dir = std::string(mkdtemp(name.data())) + "/";
    OpenOptionsFile(dir + "Options.ini");
    cBodyPresentationOptions options = BodyPresentationOptionsFromFile();
    EXPECT_TRUE(options.AutoWrap);
    EXPECT_TRUE(options.ConvertToHTML);
    EXPECT_EQ(options.WrapColumnSize, 72);
    // 3827653 is 0x3A67C5, the same single-quote colour Options() uses.
    EXPECT_EQ(options.SingleQuoteColour, 3827653);
    EXPECT_FALSE(options.Html.LimitQuotedLines);

    ASSERT_TRUE(OptionKeys::LimitQuotedLines.Write(true));
    ASSERT_TRUE(OptionKeys::QuotedLinesLimit.Write(2));
    ASSERT_TRUE(OptionKeys::WrapColumnSize.Write(10));
    ASSERT_TRUE(OptionKeys::AutoWrapMessage.Write(false));
    ASSERT_TRUE(OptionKeys::ConvertToHTML.Write(false));
    options = BodyPresentationOptionsFromFile();
    EXPECT_FALSE(options.AutoWrap);
    EXPECT_FALSE(options.ConvertToHTML);
    EXPECT_EQ(options.WrapColumnSize, 10);
    EXPECT_TRUE(options.Html.LimitQuotedLines);
    EXPECT_EQ(options.Html.QuotedLinesLimit, 2);
    // The wrap column is copied into the HTML options as well.
    EXPECT_EQ(options.Html.WrapColumnSize, 10);
    // The options file is closed before its directory is removed.
    CloseOptionsFile();
    fs::remove_all(dir);
}

} // namespace
