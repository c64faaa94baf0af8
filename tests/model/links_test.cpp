#include "model/unitLinks.h"

#include <gtest/gtest.h>

namespace {

TEST(Links, OnlyWebNewsAndMailLinksGoOut)
{
    struct Case {
        const char* Link;
        const char* Opened;
    };
    const Case cases[] = {
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"HTTPS://Example.org/", "HTTPS://Example.org/"},
        {"ftp://ftp.example.org/pub", "ftp://ftp.example.org/pub"},
        {"news:alt.test", "news:alt.test"},
        {"  www.example.org/page  ", "http://www.example.org/page"},
        {"mailto:joe@example.org", "mailto:joe@example.org"},
        // Parameters never reach the mail client.
        {"mailto:joe@example.org?attach=~/.ssh/id_rsa", "mailto:joe@example.org"},
        {"MAILTO:joe%40example.org?subject=x", "mailto:joe@example.org"},
        {"mailto:joe@example.org%3Fattach=x", ""},
        {"mailto:?to=joe@example.org", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"/usr/bin/xterm", ""},
        {"smb://host/share", ""},
        {"http://example.org/a b", ""},
        {"http://example.org/\n", "http://example.org/"},
        {"http://exa\x01mple.org", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeLinkTarget(c.Link), c.Opened) << c.Link;
}

TEST(Links, MailtoFromAnAuthorKeepsTheAddressAlone)
{
    EXPECT_EQ(MailtoLink("Ann Archer <ann@example.org>"), "mailto:ann@example.org");
    EXPECT_EQ(MailtoLink("ann@example.org (Ann Archer)"), "mailto:ann@example.org");
    EXPECT_EQ(MailtoLink("Ann <ann@example.org?attach=/etc/passwd>"), "");
    EXPECT_EQ(MailtoLink("Ann Archer"), "");
    EXPECT_EQ(MailtoLink("a@b@c"), "");
}

} // namespace
