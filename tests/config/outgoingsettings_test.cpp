/*
 * Checks that the helpers for outgoing messages take their values from the account settings and
 * the options file. Each test gets its own data directory, and the options file in it is opened in
 * SetUp and closed in TearDown. Option writes made by one test therefore never reach the next.
 */
#include "config/unitAccountSettings.h"
#include "config/unitOptionKeys.h"
#include "config/unitOutgoingSettings.h"
#include "model/unitAppPaths.h"
#include "model/unitDateFormat.h"
#include "support/RecordingPlatform.h"

#include "ConfigTestDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A data directory of its own with an options file.
class OutgoingSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App paths must be set first, because the options file path is read from AppPaths().
        SetAppPaths(Dir.Path);
        OpenOptionsFile(AppPaths().OptionsFile);
    }
    void TearDown() override { CloseOptionsFile(); }

    cScopedRecordingPlatform Scope;
    cConfigTestDir Dir;
};

TEST_F(OutgoingSettings, OwnIdentityComesFromTheAccountSettings)
{
    // The account's folder under NewsDir has to exist before its settings file can be written.
    fs::create_directories(AppPaths().NewsDir + "news.example.com");
    cAccountSettings settings(AccountSettingsFile("news.example.com"));
    ASSERT_TRUE(settings.SetName("Jane Doe"));
    ASSERT_TRUE(settings.SetEmail("jane@example.com"));
    EXPECT_EQ(OwnIdentity("news.example.com"), "Jane Doe <jane@example.com>");
    // An account with no settings yields an empty identity, not an error.
    EXPECT_EQ(OwnIdentity("no.such.account"), "");
}

TEST_F(OutgoingSettings, AttributionTemplateComesFromTheOptions)
{
    cMessage msg;
    // The name carries template markers on purpose. With no ReplyLine option the result is the
    // name followed by " wrote:". After "$g: $a" is written, $g becomes the newsgroup and $a the
    // name, and the markers inside the name stay unexpanded.
    msg.FromName = "Joe $a $d";
    msg.Newsgroups = "alt.test";
    EXPECT_EQ(BuildAttribution(msg), "Joe $a $d wrote:");
    ASSERT_TRUE(OptionKeys::ReplyLine.Write("$g: $a"));
    EXPECT_EQ(BuildAttribution(msg), "alt.test: Joe $a $d");
}

TEST_F(OutgoingSettings, HeaderBlockExtrasFromTheOptionsAndHeadersFile)
{
    cMessage msg;
    cStringList block;
    BuildHeaderBlock(msg, block);
    // With default options the application id header comes last, and an empty body gives "Lines:
    // 0" at index 4.
    EXPECT_EQ(block.back(), "X-Newsreader: Halbrek Tidora 1.26");
    EXPECT_EQ(block[4], "Lines: 0");

    ASSERT_TRUE(OptionKeys::AddAppID.Write(false));
    // Each CR LF line of the headers file becomes its own entry after the standard headers. With
    // AddAppID off, that is indexes 0 to 7 plus two extras, for a size of 10.
    WriteBytes(AppPaths().HeadersFile, "X-One: 1\r\nX-Two: 2\r\n");
    block.clear();
    BuildHeaderBlock(msg, block);
    ASSERT_EQ(block.size(), 10u);
    EXPECT_EQ(block[7], "Content-Transfer-Encoding: 7bit");
    EXPECT_EQ(block[8], "X-One: 1");
    EXPECT_EQ(block[9], "X-Two: 2");
    // rfind with position 0 is a prefix test, so no entry may start with References: when the
    // message has none.
    for (const auto& line : block) EXPECT_EQ(line.rfind("References:", 0), std::string::npos);
}

} // namespace
