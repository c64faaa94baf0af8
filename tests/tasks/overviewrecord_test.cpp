// An overview record as a message record.

#include "tasks/unitOverviewRecord.h"

#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

// Each row pairs a From header with the display name and address the record must yield. A bare
// address with no name yields the address as the name too.
TEST(OverviewRecord, FromNameAndAddressOfTheCommonForms)
{
    cScopedRecordingPlatform platform;
    struct cCase {
        const char* From;
        const char* Name;
        const char* Email;
    } const cases[] = {
        {"\"Ann Smith\" <ann@example.org>", "Ann Smith", "ann@example.org"},
        {"Ann Smith <ann@example.org>", "Ann Smith", "ann@example.org"},
        {"ann@example.org (Ann Smith)", "Ann Smith", "ann@example.org"},
        {"ann@example.org", "ann@example.org", "ann@example.org"},
        {"=?UTF-8?B?QW5uIFPDuA==?= <ann@example.org>", "Ann S\xC3\xB8", "ann@example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From);
        cXOverBlock record;
        record.From = c.From;
        cMessage msg;
        // The second argument is left empty in both tests, so only the record's own fields decide
        // the result.
        MessageFromOverview(record, "", msg);
        EXPECT_EQ(msg.FromName, c.Name);
        EXPECT_EQ(msg.FromEmail, c.Email);
    }
}

// A message id with surrounding blanks must be trimmed before it is appended to the references.
// With "<a@x>" as the single reference, this gives depth 1 and the path "<a@x> <b@x>".
TEST(OverviewRecord, TheTrimmedIdIsUsedForTheThreadPathToo)
{
    cScopedRecordingPlatform platform;
    cXOverBlock record;
    record.MessageID = " \t<b@x> ";
    record.References = "<a@x>";
    cMessage msg;
    MessageFromOverview(record, "", msg);
    EXPECT_EQ(msg.MessageID, "<b@x>");
    EXPECT_EQ(msg.ThreadDepth, 1);
    EXPECT_EQ(msg.ThreadPath, "<a@x> <b@x>");
}
