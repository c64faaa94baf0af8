#pragma once
// A fresh data directory (with its Temp directory) per store test, a
// recording platform for the message boxes, and small file helpers.

#include "model/unitAppPaths.h"
#include "model/unitArticle.h"
#include "store/unitMailbox.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdlib.h>
#include <sstream>
#include <string>
#include <vector>

namespace storetest {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A header-only article as a header fetch would make it.
inline cMessageRef HeaderRecord(const std::string& subject, int64_t number)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->Subject = subject;
    msg->From = "Ann Smith <ann@example.org>";
    msg->FromName = "Ann Smith";
    msg->FromEmail = "ann@example.org";
    msg->ServerName = "news.example.org";
    msg->MessageID = "<" + std::to_string(number) + "@example.org>";
    msg->ThreadPath = msg->MessageID;
    msg->ArticleNumber = number;
    msg->Size = 1000 + number;
    msg->Date = 45000.5 + number;
    return msg;
}

// An article with its four lists filled, as a body fetch leaves it.
inline cMessageRef BodyRecord(const std::string& subject, int64_t number)
{
    cMessageRef msg = HeaderRecord(subject, number);
    CreateMessageLists(msg.get());
    *msg->Headers = {"Subject: " + subject, "From: Ann Smith <ann@example.org>"};
    *msg->Body = {"Hello,", "", "body of " + std::to_string(number)};
    *msg->HtmlBody = {"<p>html " + std::to_string(number) + "</p>"};
    *msg->Attachments = {"photo" + std::to_string(number) + ".jpg"};
    msg->HasBody = 1;
    msg->HasAttachments = 1;
    return msg;
}

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A name of its own, so two build trees testing at once never meet.
        std::string pattern = (fs::temp_directory_path() / "tidora_store_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        fs::create_directories(Root / "Temp");
        SetAppPaths(Root.string());
        Index = (Root / "alt.test.mdx").string();
        Body = (Root / "alt.test.mwx").string();
    }
    void TearDown() override { fs::remove_all(Root); }

    // Creates the pair at Index and opens Store on it.
    void OpenNewStore()
    {
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(Index));
        ASSERT_TRUE(Store->LoadFile(Index));
    }
    void ReopenStore()
    {
        Store = std::make_unique<cMailbox>();
        ASSERT_TRUE(Store->LoadFile(Index));
    }
    cMessageList List(bool expectSuccess = true)
    {
        cMessageList list;
        EXPECT_EQ(Store->GetArticlesList(list), expectSuccess);
        return list;
    }
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : Platform.Platform.Messages()) texts.push_back(shown.Text);
        return texts;
    }

    cScopedRecordingPlatform Platform;
    fs::path Root;
    std::string Index, Body;
    // Reset it to close the pair.
    std::unique_ptr<cMailbox> Store = std::make_unique<cMailbox>();
};

}  // namespace storetest
