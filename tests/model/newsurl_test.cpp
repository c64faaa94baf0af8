#include "model/unitNewsUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(NewsUrl, GoodFormsGiveTheirParts)
{
    struct Case {
        const char* Link;
        const char* Host;
        int Port;
        const char* Group;
        const char* MessageID;
        int64_t Number;
    };
    const Case cases[] = {
        {"news:alt.test", "", 0, "alt.test", "", 0},
        {"NEWS:Comp.Lang.C++", "", 0, "Comp.Lang.C++", "", 0},
        {"  news:alt.binaries.multi-part_x\t", "", 0, "alt.binaries.multi-part_x", "", 0},
        {"news:abc.123@example.org", "", 0, "", "<abc.123@example.org>", 0},
        {"news:%3Cabc%2Fdef@example.org%3E", "", 0, "", "<abc/def@example.org>", 0},
        {"news:<x$y@[10.0.0.1]>", "", 0, "", "<x$y@[10.0.0.1]>", 0},
        {"news://news.example.org/alt.test", "news.example.org", 0, "alt.test", "", 0},
        {"news://news.example.org:563/a1@b.c", "news.example.org", 563, "", "<a1@b.c>", 0},
        {"news://news.example.org", "news.example.org", 0, "", "", 0},
        {"news://news.example.org/", "news.example.org", 0, "", "", 0},
        {"nntp://news.example.org/alt.test", "news.example.org", 0, "alt.test", "", 0},
        {"nntp://news.example.org:119/alt.test/2147483647", "news.example.org", 119, "alt.test", "", 2147483647},
        {"nntp://news.example.org/alt.test/100000000000", "news.example.org", 0, "alt.test", "", 100000000000},
        {"nntp://[2001:db8::1]:1119/alt.test/7", "2001:db8::1", 1119, "alt.test", "", 7},
        {"nntp://[::1]/alt.test", "::1", 0, "alt.test", "", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto url = ParseNewsUrl(c.Link, error);
        ASSERT_TRUE(url) << c.Link << ": " << error;
        EXPECT_EQ(url->Host, c.Host) << c.Link;
        EXPECT_EQ(url->Port, c.Port) << c.Link;
        EXPECT_EQ(url->Group, c.Group) << c.Link;
        EXPECT_EQ(url->MessageID, c.MessageID) << c.Link;
        EXPECT_EQ(url->ArticleNumber, c.Number) << c.Link;
    }
}

TEST(NewsUrl, BadFormsAreRefusedWithTheReason)
{
    struct Case {
        std::string Link;
        const char* Reason;
    };
    const Case cases[] = {
        {"", "it is not a news: or nntp: link"},
        {"http://news.example.org/alt.test", "it is not a news: or nntp: link"},
        {"snews:alt.test", "it is not a news: or nntp: link"},
        {"news:", "it names no group or article"},
        {"news:alt test", "it holds a blank, a control character or a non-ASCII byte"},
        {"news:alt.test\r\nQUIT", "it holds a blank, a control character or a non-ASCII byte"},
        {"news:alt%0D%0AQUIT@x", "it holds a blank, a control character or a non-ASCII byte"},
        {"news:caf\xC3\xA9", "it holds a blank, a control character or a non-ASCII byte"},
        {"news:alt.test%2", "it holds a broken %-escape"},
        {"news:alt.test%zz", "it holds a broken %-escape"},
        {"news:alt.*", "it names several groups (\"alt.*\")"},
        {"news:*", "it names several groups (\"*\")"},
        // Group names become file names in the data directory.
        {"news:..", "\"..\" is not a newsgroup name"},
        {"news:alt..test", "\"alt..test\" is not a newsgroup name"},
        {"news:alt%2F..%2F..%2Fetc", "\"alt/../../etc\" is not a newsgroup name"},
        {"news:.alt", "\".alt\" is not a newsgroup name"},
        {"news:" + std::string(201, 'a'), "is not a newsgroup name"},
        {"news:@example.org", "\"@example.org\" is not a message id"},
        {"news:abc@", "\"abc@\" is not a message id"},
        {"news:a<b@c", "\"a<b@c\" is not a message id"},
        {"news:" + std::string(240, 'a') + "@example.org", "the message id is longer than 250 characters"},
        {"news:alt.test?x=1", "it carries a query or a fragment (\"?\" or \"#\")"},
        {"news:a@b#c", "it carries a query or a fragment (\"?\" or \"#\")"},
        {"nntp:alt.test", "an nntp: link names a server (nntp://server/group)"},
        {"nntp://news.example.org/a@b.c", "\"a@b.c\" is not a newsgroup name"},
        {"nntp://news.example.org/alt.test/0", "\"0\" is not an article number"},
        {"nntp://news.example.org/alt.test/9223372036854775808", "\"9223372036854775808\" is not an article number"},
        {"nntp://news.example.org/alt.test/-5", "\"-5\" is not an article number"},
        {"nntp://news.example.org/alt.test/12x", "\"12x\" is not an article number"},
        {"nntp://news.example.org/alt.test/1/2", "\"1/2\" is not an article number"},
        {"nntp://user:secret@news.example.org/alt.test", "it carries a login; the server's account holds the login"},
        {"nntp://news.example.org:0/alt.test", "\"0\" is not a port number"},
        {"nntp://news.example.org:65536/alt.test", "\"65536\" is not a port number"},
        {"nntp://news.example.org:/alt.test", "\"\" is not a port number"},
        {"nntp://-rf/alt.test", "\"-rf\" is not a server address"},
        {"nntp:///alt.test", "\"\" is not a server address"},
        {"nntp://news_example.org/alt.test", "\"news_example.org\" is not a server address"},
        {"nntp://[::1/alt.test", "\"[::1\" is not a server address"},
        {"news:" + std::string(2100, 'a'), "it is longer than 2048 characters"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseNewsUrl(c.Link, error)) << c.Link;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Link << ": " << error;
    }
}

}  // namespace
