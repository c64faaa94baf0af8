// What the client agrees on with a server after the greeting: capabilities,
// login, COMPRESS DEFLATE, OVER and the overview format, as the server sees
// it on the wire and as the tasks log reports it; and compressed replies
// that are damaged or inflate without end.

#include "support/FakeNntpServer.h"
#include "support/NntpTestClient.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// The 200 greeting that opens every script; the scripts start with it, before any command from the
// client.
const std::string Greeting = "200 news.example ready\r\n";
// The 206 reply to COMPRESS DEFLATE; in each script it is followed by compress(), so the server's
// later bytes go through the compressor.
const std::string Compressing = "206 Compression active\r\n";

std::string Capabilities(const std::string& lines)
{
    // The list always starts with VERSION 2 and READER and ends with the dot line, and each extra
    // line must bring its own CRLF: Capabilities("OVER\r\n") gives "101 Capability
    // list:\r\nVERSION 2\r\nREADER\r\nOVER\r\n.\r\n".
    return "101 Capability list:\r\nVERSION 2\r\nREADER\r\n" + lines + ".\r\n";
}

// The values ExpectTheRecords checks each parsed block against; a record holds no Lines value,
// because OverviewLines writes a fixed one.
struct cOverviewRecord {
    int Number;
    std::string Subject, From, Date, MessageID, References;
    int Bytes;
};

// The second record refers to the first, and the first has an empty References, so its overview
// line carries an empty field between two tabs that parsing must keep.
const cOverviewRecord Records[] = {
    {1, "First", "Ann <ann@example.org>", "Fri, 2 Jan 2004 15:04:05 +0000", "<1@example.org>", "",
     1234},
    {2, "Re: First", "Bob <bob@example.org>", "Sat, 3 Jan 2004 10:00:00 +0000", "<2@example.org>",
     "<1@example.org>", 99},
};

// The records as the server's lines, fields in the order given by names
// ("Subject", "From", "Date", "Message-ID", "References", "Bytes", "Lines"),
// after the article number.
std::string OverviewLines(const std::vector<std::string>& order)
{
    // Without the closing dot line, which callers append, so that a reply can be assembled around
    // it.
    std::string text;
    for (const auto& r : Records) {
        text += std::to_string(r.Number);
        for (const auto& name : order) {
            const std::string value = name == "Subject"      ? r.Subject
                                      : name == "From"       ? r.From
                                      : name == "Date"       ? r.Date
                                      : name == "Message-ID" ? r.MessageID
                                      : name == "References" ? r.References
                                      : name == "Bytes"      ? std::to_string(r.Bytes)
                                                             : "20";
            text += "\t" + value;
        }
        text += "\r\n";
    }
    return text;
}

// The order these tests expect the client to fall back on when it has no overview format from the
// server, or cannot use the one it got.
const std::vector<std::string> UsualOrder = {"Subject",    "From",  "Date", "Message-ID",
                                             "References", "Bytes", "Lines"};

void ExpectTheRecords(const cXOverBlocks& blocks)
{
    // ASSERT_EQ returns from this helper only, so a size mismatch skips the field checks while the
    // calling test goes on.
    ASSERT_EQ(blocks.size(), std::size(Records));
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].Number, Records[i].Number);
        EXPECT_EQ(blocks[i].Subject, Records[i].Subject);
        EXPECT_EQ(blocks[i].From, Records[i].From);
        EXPECT_EQ(blocks[i].Date, Records[i].Date);
        EXPECT_EQ(blocks[i].MessageID, Records[i].MessageID);
        EXPECT_EQ(blocks[i].References, Records[i].References);
        EXPECT_EQ(blocks[i].Bytes, Records[i].Bytes);
    }
}

// Points the client at the fake server on loopback with a three-second time-out. It also records
// each line the negotiation reports, so a test can compare the exact tasks-log text.
struct cClient : cRecordingNntp {
    explicit cClient(int port, bool compression = true)
    {
        Server = "127.0.0.1";
        Port = port;
        TimeOut = 3;
        // False stands for an account with compression turned off, which the client must respect
        // even when the server offers COMPRESS DEFLATE.
        Compression = compression;
        // The callback captures this, so a copy of a cClient would keep filling the original's
        // Negotiations.
        OnNegotiated = [this](TLiteSocket&, const std::string& text) { Negotiations.push_back(text); };
    }
    std::vector<std::string> Negotiations;
};

}  // namespace

TEST(Negotiate, WhatIsAskedForAndUsedFollowsTheServersCapabilities)
{
    struct Case {
        const char* Name;
        bool LogIn, Compression;
        cNntpScript Head;        // after the greeting, up to the overview command
        const char* Command;     // the overview command sent
        const char* Negotiated;  // the tasks log's line
    };
    // The cases cover a server without CAPABILITIES, missing offers, compression taken, turned off
    // and refused, and login before or after the first capability list.
    const Case cases[] = {
        {"a server from before CAPABILITIES", false, true,
         cNntpScript().expectClient("CAPABILITIES\r\n").serverSends("500 What?\r\n"), "XOVER",
         "Negotiated with 127.0.0.1: no capabilities listed, XOVER"},
        {"capabilities without compression or OVER", false, true,
         cNntpScript().expectClient("CAPABILITIES\r\n").serverSends(Capabilities("POST\r\n")),
         "XOVER", "Negotiated with 127.0.0.1: no compression offered, XOVER"},
        {"compression offered and taken", false, true,
         cNntpScript()
             .expectClient("CAPABILITIES\r\n")
             .serverSends(Capabilities("compress deflate\r\nOVER\r\n"))
             .expectClient("COMPRESS DEFLATE\r\n")
             .serverSends(Compressing)
             .compress(),
         "OVER", "Negotiated with 127.0.0.1: COMPRESS DEFLATE, OVER"},
        {"compression turned off for the account", false, false,
         cNntpScript()
             .expectClient("CAPABILITIES\r\n")
             .serverSends(Capabilities("COMPRESS DEFLATE\r\nOVER\r\n")),
         "OVER", "Negotiated with 127.0.0.1: compression turned off for this account, OVER"},
        {"compression refused", false, true,
         cNntpScript()
             .expectClient("CAPABILITIES\r\n")
             .serverSends(Capabilities("COMPRESS DEFLATE\r\nOVER\r\n"))
             .expectClient("COMPRESS DEFLATE\r\n")
             .serverSends("403 Not today\r\n"),
         "OVER", "Negotiated with 127.0.0.1: COMPRESS DEFLATE refused (403 Not today), OVER"},
        // The capabilities change with the login, and the password never
        // goes through the compressor.
        {"login, then compression", true, true,
         cNntpScript()
             .expectClient("CAPABILITIES\r\n")
             .serverSends(Capabilities("AUTHINFO USER\r\n"))
             .expectClient("AUTHINFO USER ann\r\n")
             .serverSends("381 Password\r\n")
             .expectClient("AUTHINFO PASS secret\r\n")
             .serverSends("281 Welcome\r\n")
             .expectClient("CAPABILITIES\r\n")
             .serverSends(Capabilities("COMPRESS DEFLATE\r\nOVER\r\n"))
             .expectClient("COMPRESS DEFLATE\r\n")
             .serverSends(Compressing)
             .compress(),
         "OVER", "Negotiated with 127.0.0.1: COMPRESS DEFLATE, OVER"},
        {"login on a server that wants it before CAPABILITIES", true, true,
         cNntpScript()
             .expectClient("CAPABILITIES\r\n")
             .serverSends("480 Log in first\r\n")
             .expectClient("AUTHINFO USER ann\r\n")
             .serverSends("381 Password\r\n")
             .expectClient("AUTHINFO PASS secret\r\n")
             .serverSends("281 Welcome\r\n")
             .expectClient("CAPABILITIES\r\n")
             .serverSends(Capabilities("OVER\r\n")),
         "OVER", "Negotiated with 127.0.0.1: no compression offered, OVER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cNntpScript script;
        script.serverSends(Greeting);
        // Each case's Head is spliced in directly after the greeting, so the overview exchange
        // added below is the same for every case.
        script.Steps.insert(script.Steps.end(), c.Head.Steps.begin(), c.Head.Steps.end());
        // OVER or XOVER, depending on whether OVER was listed. No case advertises LIST
        // OVERVIEW.FMT, so no format is asked for, and the reply comes in UsualOrder.
        script.expectClient(std::string(c.Command) + " 1-2\r\n")
            .serverSends("224 Overview follows\r\n")
            .serverSends(OverviewLines(UsualOrder) + ".\r\n");
        cFakeNntpServer server(script);
        cClient nntp(server.Port(), c.Compression);
        // These credentials must match the AUTHINFO lines in the scripts; they are sent only when
        // LogIn is set.
        nntp.UserName = "ann";
        nntp.Password = "secret";
        ASSERT_TRUE(nntp.Connect());
        ASSERT_TRUE(nntp.Negotiate(c.LogIn));
        cXOverBlocks blocks;
        EXPECT_TRUE(nntp.XOver(1, 2, blocks));
        ExpectTheRecords(blocks);
        // Exactly one negotiated line per connection, whichever way the negotiation went.
        EXPECT_EQ(nntp.Negotiations, std::vector<std::string>{c.Negotiated});
        // The streamed Errors[0] is evaluated only when the expectation fails, that is, when
        // Errors holds at least one entry.
        EXPECT_TRUE(nntp.Errors.empty()) << nntp.Errors[0];
        nntp.Disconnect();
        // An empty Problems string means the server saw every expected client line and nothing
        // more.
        EXPECT_EQ(server.Problems(), "");
    }
}

TEST(Negotiate, OverviewFormatOfTheServerGivesTheSameRecords)
{
    struct Case {
        const char* Name;
        std::string Reply;  // to LIST OVERVIEW.FMT
        std::vector<std::string> Order;
        // Empty when nothing is logged: for a format in the usual order, or when LIST OVERVIEW.FMT
        // is refused.
        std::vector<std::string> Negotiated;
    };
    // The first case's extra Xref:full after the known fields is ignored, and the second mixes
    // header names (lowercase subject included) with the :bytes and :lines metadata forms; the
    // malformed cases fall back to the usual order and log it.
    const Case cases[] = {
        {"the usual order, older names", "215 Order of fields\r\nSubject:\r\nFrom:\r\nDate:\r\n"
         "Message-ID:\r\nReferences:\r\nBytes:\r\nLines:\r\nXref:full\r\n.\r\n", UsualOrder, {}},
        {"reordered, metadata names", "215 Order of fields\r\nFrom:\r\nsubject:\r\n:bytes\r\n"
         "Date:\r\n:lines\r\nMessage-ID:\r\nReferences:\r\n.\r\n",
         {"From", "Subject", "Bytes", "Date", "Lines", "Message-ID", "References"},
         {"Overview format of 127.0.0.1: From, Subject, Bytes, Date, Message-ID, References"}},
        {"malformed: References missing", "215 Order of fields\r\nFrom:\r\nSubject:\r\nDate:\r\n"
         "Message-ID:\r\n:bytes\r\n.\r\n", UsualOrder,
         {"The overview format of 127.0.0.1 was not understood; its lines are read in the usual order"}},
        {"malformed: a field listed twice", "215 Order of fields\r\nSubject:\r\nSubject:\r\nFrom:\r\n"
         "Date:\r\nMessage-ID:\r\nReferences:\r\n:bytes\r\n.\r\n", UsualOrder,
         {"The overview format of 127.0.0.1 was not understood; its lines are read in the usual order"}},
        {"malformed: a field the parser needs sent as a full header", "215 Order of fields\r\n"
         "Subject:full\r\nFrom:\r\nDate:\r\nMessage-ID:\r\nReferences:\r\n:bytes\r\n.\r\n", UsualOrder,
         {"The overview format of 127.0.0.1 was not understood; its lines are read in the usual order"}},
        {"refused", "503 No overview here\r\n", UsualOrder, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Asked once per connection, when the first overview is wanted.
        cNntpScript script;
        // Two OVER exchanges but only one LIST OVERVIEW.FMT: if the client asked for the format
        // again, the script would record a problem.
        script.serverSends(Greeting)
            .expectClient("CAPABILITIES\r\n")
            .serverSends(Capabilities("LIST ACTIVE OVERVIEW.FMT\r\nOVER\r\n"))
            .expectClient("LIST OVERVIEW.FMT\r\n")
            .serverSends(c.Reply)
            .expectClient("OVER 1-2\r\n")
            .serverSends("224 Overview follows\r\n" + OverviewLines(c.Order) + ".\r\n")
            .expectClient("OVER 1-2\r\n")
            .serverSends("224 Overview follows\r\n" + OverviewLines(c.Order) + ".\r\n");
        cFakeNntpServer server(script);
        cClient nntp(server.Port());
        ASSERT_TRUE(nntp.Connect());
        ASSERT_TRUE(nntp.Negotiate(false));
        // Drops the line Negotiate logged, so only lines about the overview format are compared.
        nntp.Negotiations.clear();
        // The second fetch must use the format cached by the first, so both give the same records.
        for (int fetch = 0; fetch < 2; ++fetch) {
            cXOverBlocks blocks;
            EXPECT_TRUE(nntp.XOver(1, 2, blocks));
            ExpectTheRecords(blocks);
        }
        // The reordered case's line lists only the fields the client uses, so :lines appears
        // nowhere in it.
        EXPECT_EQ(nntp.Negotiations, c.Negotiated);
        nntp.Disconnect();
        EXPECT_EQ(server.Problems(), "");
    }
}

TEST(Negotiate, CompressedBodiesArriveWholeOverPlainAndTls)
{
    // Created once, outside the loop; only the TLS round passes it to the server.
    cTestCertificate certificate;
    cTrustedCertificate trust(certificate);
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        cNntpScript script;
        script.serverSends(Greeting)
            .expectClient("CAPABILITIES\r\n")
            .serverSends(Capabilities("COMPRESS DEFLATE\r\n"))
            .expectClient("COMPRESS DEFLATE\r\n")
            .serverSends(Compressing)
            .compress()
            .expectClient("BODY 2\r\n")
            // The end line is cut over two flushed chunks.
            .serverSends("222 2 <2@example.org>\r\none\r\n..two\r\n" + std::string(100'000, 'z') + "\r")
            .serverSends("\n.")
            .serverSends("\r\n")
            .expectClient("BODY 3\r\n")
            .serverSends("222 3 <3@example.org>\r\n.\r\n");
        cFakeNntpServer server(script, tls ? &certificate : nullptr);
        cClient nntp(server.Port());
        if (tls) {
            // The TLS round connects by host name rather than by the loopback address.
            nntp.Server = "localhost";
            nntp.UseTLS = true;
        }
        ASSERT_TRUE(nntp.Connect());
        ASSERT_TRUE(nntp.Negotiate(false));
        // True only after the 206 reply and compress() in the script.
        EXPECT_TRUE(nntp.Compressed());
        std::ostringstream body, empty;
        EXPECT_TRUE(nntp.GetArticle(akBody, 2, body));
        EXPECT_EQ(body.str(), "one\r\n.two\r\n" + std::string(100'000, 'z'));
        // A body that is only the end line gives empty output; a clean reply to BODY 3 also shows
        // that nothing from the split end line of BODY 2 was left behind.
        EXPECT_TRUE(nntp.GetArticle(akBody, 3, empty));
        EXPECT_EQ(empty.str(), "");
        EXPECT_TRUE(nntp.Errors.empty()) << nntp.Errors[0];
        nntp.Disconnect();
        EXPECT_EQ(server.Problems(), "");
    }
}

TEST(Negotiate, DamagedOrEndlessCompressedReplyEndsTheCommandAndTheConnection)
{
    // Reply appends the server's answer to OVER 1-2; Error is the last recorded error the client
    // must report.
    struct Case { const char* Name; std::function<void(cNntpScript&)> Reply; std::string Error; };
    const Case cases[] = {
        {"garbage instead of a compressed reply",
         [](cNntpScript& s) { s.serverSendsRaw(std::string("\x07 not deflate\r\n", 15)); },
         "The server's compressed data is damaged; the connection was closed."},
        {"a good status line, then garbage",
         [](cNntpScript& s) {
             // Only the status line goes through the compressor; the raw bytes after it are not a
             // deflate stream.
             s.serverSends("224 Overview follows\r\n").serverSendsRaw(std::string("\x00\x05\x00\x05\x00", 5));
         },
         "The server's compressed data is damaged; the connection was closed."},
        // 40 MB of one byte compress to some 40 KB: the line buffer's limit
        // ends it, as it would plain data.
        {"a line that inflates without end",
         [](cNntpScript& s) { s.serverSends("224 Overview follows\r\n" + std::string(40u << 20, 'x')); },
         "The server sent more than 16 MB without a line end; the connection was closed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cNntpScript script;
        script.serverSends(Greeting)
            .expectClient("CAPABILITIES\r\n")
            .serverSends(Capabilities("COMPRESS DEFLATE\r\nOVER\r\n"))
            .expectClient("COMPRESS DEFLATE\r\n")
            .serverSends(Compressing)
            .compress()
            .expectClient("OVER 1-2\r\n");
        // Appended after the client's OVER 1-2, so each case differs only in what comes back.
        c.Reply(script);
        cFakeNntpServer server(script);
        cClient nntp(server.Port());
        ASSERT_TRUE(nntp.Connect());
        ASSERT_TRUE(nntp.Negotiate(false));
        cXOverBlocks blocks;
        // The failed command leaves no partial records in blocks and closes the connection rather
        // than leaving it out of step.
        EXPECT_FALSE(nntp.XOver(1, 2, blocks));
        EXPECT_TRUE(blocks.empty());
        ASSERT_FALSE(nntp.Errors.empty());
        EXPECT_EQ(nntp.Errors.back().Text, c.Error);
        EXPECT_FALSE(nntp.Connected());
    }
}
