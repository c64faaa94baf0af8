/*
 * Unit tests of the message record: attachment entries and the lists they create, stored lengths,
 * attachment names, paths and tags, reference counting through cMessageRef, field cutting, saving
 * to a file, and the conversion between line lists and CRLF text. Messages come from NewMessage,
 * whose argument decides whether the lists exist from the start. They are handed to
 * cMessageRef::Adopt so that they are released when the test ends.
 */
#include "model/unitAppPaths.h"
#include "model/unitArticle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

cStringList* Attachments(cMessage* m) { return m->Attachments.get(); }

TEST(MessageRecord, AttachmentEntryCreatesAllFourLists)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    EXPECT_FALSE(msg->HasLists());
    AddAttachmentEntry("photo.jpg", msg.get());
    // Adding the first entry to a message without lists creates all four, leaves the three text
    // lists empty and sets HasAttachments to 1.
    ASSERT_TRUE(msg->Headers && msg->Body && msg->HtmlBody && msg->Attachments);
    EXPECT_TRUE(msg->Headers->empty() && msg->Body->empty() && msg->HtmlBody->empty());
    EXPECT_EQ(Attachments(msg.get())->size(), 1u);
    EXPECT_EQ(msg->HasAttachments, 1);
}

TEST(MessageRecord, StoredLengths)
{
    cStringList empty, oneEmptyLine{""}, ab{"a", "b"};
    EXPECT_EQ(StoredLength(&empty), 0);
    EXPECT_EQ(StoredLength(&oneEmptyLine), 0);
    // Lines count as joined by CRLF with none after the last: "a" + CRLF + "b" is 4, and a single
    // empty line is 0.
    EXPECT_EQ(StoredLength(&ab), 4);
    EXPECT_EQ(StoredLength(nullptr), 0);
}

TEST(MessageRecord, AttachmentNamesPathsAndTags)
{
    SetAppPaths("/data/tidora");
    auto msg = cMessageRef::Adopt(NewMessage(true));
    AddAttachmentEntry("photo.jpg", msg.get());
    AddAttachmentEntry("/home/u/report.pdf", msg.get());
    AddAttachmentEntry(std::string("a.gif") + FieldSeparator + "cid:123", msg.get());

    EXPECT_EQ(GetAttachmentTag(msg.get(), 0), "");
    // A bare name resolves into Downloads under the path given to SetAppPaths, while an absolute
    // path is kept as it is.
    EXPECT_EQ(GetAttachmentPath(msg.get(), 0), "/data/tidora/Downloads/photo.jpg");
    EXPECT_EQ(GetAttachmentPath(msg.get(), 1), "/home/u/report.pdf");
    EXPECT_EQ(GetAttachmentName(msg.get(), 2), "a.gif");
    EXPECT_EQ(GetAttachmentTag(msg.get(), 2), "cid:123");

    std::string name;
    EXPECT_TRUE(FindAttachmentByTag(msg.get(), "cid:123", name));
    EXPECT_EQ(name, "a.gif");
    // Tag matching is case-sensitive.
    EXPECT_FALSE(FindAttachmentByTag(msg.get(), "CID:123", name));
    // An empty tag matches the first entry without one.
    EXPECT_TRUE(FindAttachmentByTag(msg.get(), "", name));
    EXPECT_EQ(name, "photo.jpg");
}

TEST(MessageRecord, ReferenceCountFreesOnLastRelease)
{
    cMessage* raw = NewMessage(true);
    // NewMessage starts at one reference. Adopt takes that reference over without adding one, a
    // copy adds one, and a move transfers one.
    AddMessageRef(raw);
    EXPECT_EQ(raw->RefCount.load(), 2);
    ReleaseMessage(raw);
    EXPECT_EQ(raw->RefCount.load(), 1);
    {
        auto a = cMessageRef::Adopt(raw);
        auto b = a;   // a copy holds its own reference
        EXPECT_EQ(raw->RefCount.load(), 2);
        cMessageRef moved = std::move(b);
        EXPECT_EQ(raw->RefCount.load(), 2);
    }
    // Both handles released; running under ASan or valgrind shows the free.
}

TEST(MessageRecord, CutField)
{
    std::string s = std::string("a") + FieldSeparator + "b" + FieldSeparator + "c";
    EXPECT_EQ(CutField(s), "a");
    EXPECT_EQ(s, std::string("b") + FieldSeparator + "c");
    std::string plain = "abc";
    EXPECT_EQ(CutField(plain), "abc");
    EXPECT_EQ(plain, "");
}

TEST(MessageRecord, SaveMessageToFileWritesHeadersBlankLineBody)
{
    const auto dir = std::filesystem::temp_directory_path() / "tidora_save_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "saved.txt").string();
    {
        // The older, longer content checks that saving truncates the file instead of overwriting
        // only its front.
        std::ofstream old(path);
        old << "an older, longer file that must be replaced completely\n";
    }
    auto msg = cMessageRef::Adopt(NewMessage(true));
    *msg->Headers = {"From: a@b.c", "Subject: hi"};
    *msg->Body = {"line 1", "", "line 3"};
    ASSERT_TRUE(SaveMessageToFile(msg.get(), path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Unlike StoredLength, every line here ends in CRLF, the last body line included.
    EXPECT_EQ(content.str(), "From: a@b.c\r\nSubject: hi\r\n\r\nline 1\r\n\r\nline 3\r\n");

    std::string error;
    EXPECT_FALSE(SaveMessageToFile(msg.get(), (dir / "no/such/dir/x.txt").string(), &error));
    EXPECT_NE(error.find("Cannot write"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(StringList, TextFormSplitsAtEveryLineEnd)
{
    EXPECT_EQ(ListFromText("a\r\nb\rc\nd"), (cStringList{"a", "b", "c", "d"}));
    // A final line end adds no empty entry, so two line ends give two lines.
    EXPECT_EQ(ListFromText("a\r\n\r\n"), (cStringList{"a", ""}));
    EXPECT_EQ(ListText({"a", ""}), "a\r\n\r\n");
    EXPECT_TRUE(ListFromText("").empty());
}

}
