// The compose logic shared by the compose window and tidora-cli post: the
// record filled from the fields, and how a reply or forward starts.

#include "config/unitAccountSettings.h"
#include "config/unitComposedArticle.h"
#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "support/RecordingPlatform.h"

#include "ConfigTestDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test starts with a fresh directory as the app paths, an open options file, and an account
// folder news.example.com whose settings supply the name and address that a reply's From is built
// from.
class ComposedArticle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The paths must be set first: the options file opened next is found through AppPaths().
        SetAppPaths(Dir.Path);
        OpenOptionsFile(AppPaths().OptionsFile);
        fs::create_directories(AppPaths().NewsDir + "news.example.com");
        cAccountSettings settings(AccountSettingsFile("news.example.com"));
        ASSERT_TRUE(settings.SetName("Jane Doe"));
        ASSERT_TRUE(settings.SetEmail("jane@example.com"));
    }
    // Dir is a member and is destroyed only after TearDown, so the options file is closed before
    // its directory is removed.
    void TearDown() override { CloseOptionsFile(); }

    // An article as the store and the parser leave it for a reply.
    static cMessageRef Source(const cStringList& body)
    {
        cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
        msg->Subject = "Lunch";
        msg->FromName = "Bob";
        msg->Newsgroups = "alt.food,alt.test";
        msg->ServerName = "news.example.com";
        // A reply's References repeats this path unchanged, as ReplyAndForwardStartFromTheOptions
        // checks.
        msg->ThreadPath = "<a@x> <b@x>";
        *msg->Body = body;
        return msg;
    }

    cScopedRecordingPlatform Scope;
    cConfigTestDir Dir;
};

// Gives the first header line that begins with the name and ": "; rfind at position 0 only tests
// that prefix. "(none)" marks a missing header so a failed comparison shows it.
std::string HeaderLine(const cMessage& msg, const std::string& name)
{
    for (const auto& line : *msg.Headers)
        if (line.rfind(name + ": ", 0) == 0) return line;
    return "(none)";
}

// A prefix is added only when the subject does not already start with it, ignoring case and the
// space: "RE: Lunch" and "re:Lunch" stay, "Rex" becomes "Re: Rex", and an empty subject becomes
// the bare prefix.
TEST_F(ComposedArticle, PrefixedSubjectIsNeverDoubled)
{
    struct Case {
        const char *Subject, *Prefix, *Result;
    };
    const Case cases[] = {
        {"Lunch", "Re: ", "Re: Lunch"},     {"Re: Lunch", "Re: ", "Re: Lunch"},
        {"RE: Lunch", "Re: ", "RE: Lunch"}, {"re:Lunch", "Re: ", "re:Lunch"},
        {"Rex", "Re: ", "Re: Rex"},         {"", "Re: ", "Re: "},
        {"Lunch", "FW: ", "FW: Lunch"},     {"Fw: Lunch", "FW: ", "Fw: Lunch"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrefixedSubject(c.Subject, c.Prefix), c.Result) << c.Subject;
}

// "poster", in any case and with blanks around it, means the reply goes by mail, and the groups
// stay the source's. Any other non-empty value, even "posters", is used as the group list.
TEST_F(ComposedArticle, FollowupToPosterIsNoGroup)
{
    struct Case {
        const char *FollowupTo, *Groups;
        bool Poster;
    };
    const Case cases[] = {
        {"", "alt.food,alt.test", false},
        {"alt.food.replies", "alt.food.replies", false},
        {"poster", "alt.food,alt.test", true},
        {" Poster ", "alt.food,alt.test", true},
        {"posters", "posters", false},
    };
    for (const auto& c : cases) {
        cMessageRef source = Source({});
        source->FollowupTo = c.FollowupTo;
        EXPECT_EQ(ReplyNewsgroups(*source), c.Groups) << c.FollowupTo;
        EXPECT_EQ(FollowupToPoster(*source), c.Poster) << c.FollowupTo;
        EXPECT_EQ(StartReply(*source).Newsgroups, c.Groups) << c.FollowupTo;
    }
}

// The quote is the attribution, the prefix alone, each body line prefixed, then an empty line. It
// stops at a line that is two dashes with only blanks, a tab or CR around them.
TEST_F(ComposedArticle, QuotingStopsAtTheSignature)
{
    EXPECT_EQ(QuoteArticleLines({"Hi,", "", "see you", "-- ", "Bob"}, "Bob wrote:", "> "),
              (cStringList{"Bob wrote:", "> ", "> Hi,", "> ", "> see you", ""}));
    for (const char* separator : {"--", " -- ", "--\t", "-- \r"})
        EXPECT_EQ(QuoteArticleLines({"a", separator, "sig"}, "A:", "| "), (cStringList{"A:", "| ", "| a", ""}))
            << separator;
    // Dashes that are no separator are quoted.
    EXPECT_EQ(QuoteArticleLines({"---", "-- x"}, "A:", ">"), (cStringList{"A:", ">", ">---", ">-- x", ""}));
    // An empty body still gives the attribution, the lone prefix and the closing empty line.
    EXPECT_EQ(QuoteArticleLines({}, "A:", "> "), (cStringList{"A:", "> ", ""}));
}

TEST_F(ComposedArticle, ReplyAndForwardStartFromTheOptions)
{
    cMessageRef source = Source({"Noon?", "--", "Bob"});
    const cComposedFields reply = StartReply(*source);
    EXPECT_EQ(reply.Account, "news.example.com");
    EXPECT_EQ(reply.From, "Jane Doe <jane@example.com>");
    EXPECT_EQ(reply.Subject, "Re: Lunch");
    EXPECT_EQ(reply.References, "<a@x> <b@x>");
    // Quoting stops at "--", so Bob's signature line is left out; the default reply line is
    // "<author> wrote:".
    EXPECT_EQ(reply.Body, "Bob wrote:\n> \n> Noon?\n");
    EXPECT_EQ(StartForward(*source).Subject, "FW: Lunch");

    ASSERT_TRUE(OptionKeys::ReplyPrefix.Write("AW: "));
    ASSERT_TRUE(OptionKeys::QuotePrefix.Write("| "));
    // As the next checks show, $a becomes the author's name and $g the source's newsgroups exactly
    // as stored.
    ASSERT_TRUE(OptionKeys::ReplyLine.Write("$a in $g:"));
    EXPECT_EQ(StartReply(*source).Subject, "AW: Lunch");
    EXPECT_EQ(StartReply(*source).Body, "Bob in alt.food,alt.test:\n| \n| Noon?\n");
    ASSERT_TRUE(OptionKeys::InsertQuotedArticle.Write(false));
    EXPECT_EQ(StartReply(*source).Body, "");
}

// A missing file and an empty file both give nothing. Otherwise the text is "\n-- \n" followed by
// the file's lines, with CRLF turned into LF.
TEST_F(ComposedArticle, SignatureText)
{
    EXPECT_EQ(SignatureInsertText(), "");
    WriteBytes(AppPaths().SignatureFile, "");
    EXPECT_EQ(SignatureInsertText(), "");
    WriteBytes(AppPaths().SignatureFile, "Jane\r\nhttps://example.com/\r\n");
    EXPECT_EQ(SignatureInsertText(), "\n-- \nJane\nhttps://example.com/\n");
}

TEST_F(ComposedArticle, FilledRecordOfEightBitText)
{
    cComposedFields fields;
    fields.Account = "news.example.com";
    fields.From = "J\xC3\xBCrgen <j@Example.DE>";
    fields.Subject = "Gr\xFC\xDF" "e";  // Windows-1252 bytes, as a script may give them
    fields.Newsgroups = "de.test";
    fields.Body = "Gr\xC3\xBC\xC3\x9F" "e\n";
    cMessageRef msg = ComposeMessage(fields);
    EXPECT_EQ(msg->Subject, "Gr\xC3\xBC\xC3\x9F" "e");
    // Subject bytes that are not UTF-8 are stored as UTF-8 and sent Q-encoded. The eight-bit body
    // brings charset UTF-8 and 8bit, and the id's domain is the From domain in lower case.
    EXPECT_EQ(HeaderLine(*msg, "Subject"), "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=");
    EXPECT_EQ(HeaderLine(*msg, "Content-Type"), "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(HeaderLine(*msg, "Content-Transfer-Encoding"), "Content-Transfer-Encoding: 8bit");
    EXPECT_TRUE(msg->MessageID.ends_with("@example.de>")) << msg->MessageID;
    // A record saved again keeps its id: its store finds it by that id.
    const std::string id = msg->MessageID;
    fields.Body = "plain";
    // Filling the same record again with a plain ASCII body drops Content-Type and switches the
    // encoding to 7bit.
    FillComposedMessage(*msg, fields);
    EXPECT_EQ(msg->MessageID, id);
    EXPECT_EQ(HeaderLine(*msg, "Content-Type"), "(none)");
    EXPECT_EQ(HeaderLine(*msg, "Content-Transfer-Encoding"), "Content-Transfer-Encoding: 7bit");
}

} // namespace
