// Posting: the article's bytes on the wire, attachments uuencoded at its
// end, the move to "Sent", and the refusals that must leave it in place.

#include "TaskTestEnv.h"

#include "config/unitComposedArticle.h"
#include "decode/UUCode.h"
#include "decode/unitParseMessage.h"
#include "model/unitNewsUtils.h"
#include "support/FakeNntpServer.h"
#include "tasks/unitArticleListener.h"
#include "tasks/unitTask_PostMessage.h"

using namespace tasktest;

namespace {
namespace fs = std::filesystem;

// The first line of every script below; the client reads it before it sends POST.
const std::string Greeting = "200 news.example ready\r\n";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Builds the expected attachment text with the same uuencoder, so the wire comparison is on exact
// lines, "begin" line to "end" line.
std::string Uuencoded(const std::string& name, const std::string& data)
{
    std::istringstream in(data);
    std::ostringstream out;
    TUUCode().EncodeStream(in, out, name);
    return out.str();
}

// What the client sends for the lines: a dot in front of a line that
// begins with one, and the end line.
std::string Wire(const cStringList& lines)
{
    std::string out;
    // `rfind('.', 0) == 0` tests only the first character, so ".leading dot" is sent as "..leading
    // dot\r\n". An empty line is sent as a bare "\r\n".
    for (const auto& line : lines) out += (line.rfind('.', 0) == 0 ? "." : "") + line + "\r\n";
    return out + ".\r\n";
}

// Records each move the task reports as "subject: file -> file", e.g. "Test post: Unsent.mdx ->
// Sent.mdx", so tests can check both that a move happened and where it went.
class cMoves : public cArticleListener {
public:
    void OnMessageMoved(cMessage* msg, const std::string& from, const std::string& to) override
    {
        Moves.push_back(msg->Subject + ": " + fs::path(from).filename().string() + " -> " +
                        fs::path(to).filename().string());
    }
    std::vector<std::string> Moves;
};

// Each test gets an account "srv" pointed at its fake server's port, plus empty "Unsent" and
// "Sent" folders.
struct cPostEnv : cTaskTestEnv {
    explicit cPostEnv(int port)
    {
        AddAccount("srv", port);
        for (const char* folder : {"Unsent", "Sent"})
            EXPECT_TRUE(cMailbox::CreateEmptyMailbox(LocalFolderPath(folder)));
        // The destructor unregisters the listener, because it is a member that dies with the
        // environment.
        SetArticleListener(&Listener);
    }
    ~cPostEnv() { SetArticleListener(nullptr); }

    // A composed article saved in the folder, as the compose window leaves it.
    cMessageRef Saved(const std::string& folder, const cStringList& body,
                      const cStringList& attachments = {})
    {
        // Filled in as a composed article looks once saved: own, with its body, read, and with the
        // header lines the wire text is expected to start with.
        auto msg = cMessageRef::Adopt(NewMessage(true));
        msg->Subject = "Test post";
        msg->From = "Ann <ann@example.org>";
        msg->Newsgroups = "alt.test";
        msg->ServerName = "srv";
        msg->MessageID = "<1@x>";
        msg->FromMe = msg->HasBody = msg->Read = 1;
        *msg->Body = body;
        *msg->Headers = {"From: Ann <ann@example.org>", "Subject: Test post", "Newsgroups: alt.test"};
        *msg->Attachments = attachments;
        // The flag follows the list, so a record with files attached says so.
        msg->HasAttachments = attachments.empty() ? 0 : 1;
        // The record is written into the folder file, so the task finds it there when it reads and
        // later moves it.
        cMailbox store;
        EXPECT_TRUE(store.LoadFile(LocalFolderPath(folder)));
        EXPECT_TRUE(store.AddMessage(msg.get()));
        return msg;
    }

    std::shared_ptr<cTask_PostMessage> Post(cMessage* msg, const std::string& folder)
    {
        auto task = std::make_shared<cTask_PostMessage>();
        task->SetTaskInfo(msg->ServerName, msg->Newsgroups, true);
        task->SetMessage(msg, LocalFolderPath(folder));
        return task;
    }

    // Reads the folder file afresh, so the result shows what the task left on disk rather than any
    // record held in memory.
    std::vector<std::string> Subjects(const std::string& folder)
    {
        std::vector<std::string> subjects;
        for (const auto& m : StoredRecords(LocalFolderPath(folder))) subjects.push_back(m->Subject);
        return subjects;
    }

    cMoves Listener;
};

// Greeting, POST, 340, then the whole article including the end line, then the given verdict.
// `Problems()` stays empty only if the client followed this exactly.
cNntpScript Posting(const std::string& article, const std::string& verdict)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("POST\r\n")
        .serverSends("340 send article\r\n")
        .expectClient(article)
        .serverSends(verdict);
}
}  // namespace

TEST(PostMessage, ArticleIsSentAndMovedToSent)
{
    const cStringList body = {"Hello,", ".leading dot", "", "bye"};
    // The trailing "" stands for the empty line after the body, before the end line that `Wire`
    // adds.
    const std::string article = Wire({"From: Ann <ann@example.org>", "Subject: Test post",
                                      "Newsgroups: alt.test", "", "Hello,", ".leading dot", "", "bye", ""});
    cFakeNntpServer server(Posting(article, "240 article posted\r\n"));
    cPostEnv env(server.Port());
    cMessageRef msg = env.Saved("Unsent", body);
    auto task = env.Post(msg.get(), "Unsent");
    // An empty error text goes with `false` here. The refused and unmovable cases below expect
    // `true`.
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Window.ErrorsText(), "");
    EXPECT_TRUE(task->Posted());
    EXPECT_EQ(task->LastStatus(), "Message sent successfully!");
    EXPECT_TRUE(env.Subjects("Unsent").empty());
    EXPECT_EQ(env.Subjects("Sent"), std::vector<std::string>{"Test post"});
    EXPECT_EQ(env.Listener.Moves, std::vector<std::string>{"Test post: Unsent.mdx -> Sent.mdx"});
    // The record keeps its body in "Sent".
    cMailbox sent;
    ASSERT_TRUE(sent.LoadFile(LocalFolderPath("Sent")));
    cMessageList listed;
    ASSERT_TRUE(sent.GetArticlesList(listed));
    ASSERT_TRUE(sent.GetFullMessage(listed[0].get()));
    EXPECT_EQ(*listed[0]->Body, body);
    // The progress counts every byte sent, the added dot included.
    const auto statuses = env.Window.StatusTexts();
    // Takes the last "Sent …" status, the one shown when the whole article has gone out.
    const auto last = std::find_if(statuses.rbegin(), statuses.rend(),
                                   [](const std::string& s) { return s.rfind("Sent ", 0) == 0; });
    ASSERT_NE(last, statuses.rend());
    // The count includes the dot added before ".leading dot", but the total does not. With one
    // stuffed line, the sent figure exceeds the total by exactly one, e.g. 120 bytes out of 119.
    const size_t size = article.size() - 3;  // without the end line
    EXPECT_EQ(*last, "Sent " + std::to_string(size) + " bytes out of " + std::to_string(size - 1) + " bytes");
}

TEST(PostMessage, AttachedFilesFollowUuencodedAndMissingOnesAreLeftOut)
{
    const std::string dir = fs::temp_directory_path() / "tidora-post-attachments/";
    fs::create_directories(dir);
    std::ofstream(dir + "a.txt", std::ios::binary) << "first file\n";
    std::ofstream(dir + "b.bin", std::ios::binary) << std::string(100, '\x07');
    // The body and its empty line come first, then each existing file uuencoded, in the order
    // attached.
    cStringList lines = {"From: Ann <ann@example.org>", "Subject: Test post", "Newsgroups: alt.test", "",
                         "See the files.", ""};
    for (const auto& [name, data] : {std::pair<std::string, std::string>{"a.txt", "first file\n"},
                                     {"b.bin", std::string(100, '\x07')}})
        for (auto& line : ListFromText(Uuencoded(name, data))) lines.push_back(line);
    cFakeNntpServer server(Posting(Wire(lines), "240 article posted\r\n"));
    cPostEnv env(server.Port());
    // "gone.txt" does not exist. The expected wire text skips it between a.txt and b.bin, and the
    // error text must stay empty.
    cMessageRef msg = env.Saved("Unsent", {"See the files."}, {dir + "a.txt", dir + "gone.txt", dir + "b.bin"});
    EXPECT_FALSE(env.Run({env.Post(msg.get(), "Unsent")}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Window.ErrorsText(), "");
    fs::remove_all(dir);
}

TEST(PostMessage, RefusedPostIsReportedAndTheArticleStays)
{
    const std::string article = Wire({"From: Ann <ann@example.org>", "Subject: Test post",
                                      "Newsgroups: alt.test", "", "Hi", ""});
    // A 441 verdict refuses the post after the article was sent.
    cFakeNntpServer server(Posting(article, "441 Posting failed\r\n"));
    cPostEnv env(server.Port());
    cMessageRef msg = env.Saved("Unsent", {"Hi"});
    auto task = env.Post(msg.get(), "Unsent");
    EXPECT_TRUE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_FALSE(task->Posted());
    // The error text carries the server's reply line and the task's name.
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "441 Posting failed (7)\r\n")) << env.Window.ErrorsText();
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "  Task: Post message\r\n"));
    // Nothing moves on a refusal: the article stays in "Unsent", "Sent" stays empty and no move is
    // reported.
    EXPECT_EQ(env.Subjects("Unsent"), std::vector<std::string>{"Test post"});
    EXPECT_TRUE(env.Subjects("Sent").empty());
    EXPECT_TRUE(env.Listener.Moves.empty());
}

// Posting from "Sent" must not add a second copy there, and no move is reported.
TEST(PostMessage, PostingFromSentKeepsOneCopy)
{
    const std::string article = Wire({"From: Ann <ann@example.org>", "Subject: Test post",
                                      "Newsgroups: alt.test", "", "Again", ""});
    cFakeNntpServer server(Posting(article, "240 article posted\r\n"));
    cPostEnv env(server.Port());
    cMessageRef msg = env.Saved("Sent", {"Again"});
    EXPECT_FALSE(env.Run({env.Post(msg.get(), "Sent")}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Subjects("Sent"), std::vector<std::string>{"Test post"});
    EXPECT_TRUE(env.Listener.Moves.empty());
}

TEST(PostMessage, SentFolderThatCannotBeOpenedLeavesTheArticleInPlace)
{
    const std::string article = Wire({"From: Ann <ann@example.org>", "Subject: Test post",
                                      "Newsgroups: alt.test", "", "Hi", ""});
    cFakeNntpServer server(Posting(article, "240 article posted\r\n"));
    cPostEnv env(server.Port());
    cMessageRef msg = env.Saved("Unsent", {"Hi"});
    // The folder file is removed after the environment created it, so the post succeeds but the
    // move to "Sent" has nothing to open.
    fs::remove(LocalFolderPath("Sent"));
    EXPECT_TRUE(env.Run({env.Post(msg.get(), "Unsent")}));
    EXPECT_EQ(server.Problems(), "");
    // The failed move is reported as an error, and the record stays where it was.
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "\r\nCouldn't move message to \\Sent!\r\n"));
    EXPECT_EQ(env.Subjects("Unsent"), std::vector<std::string>{"Test post"});
}

// "Send now" from the list: the viewer may replace the record's texts while
// the task runs. The task posts the article as it was when it was queued.
TEST(PostMessage, TheTaskPostsItsOwnCopyOfTheRecord)
{
    const std::string article = Wire({"From: Ann <ann@example.org>", "Subject: Test post",
                                      "Newsgroups: alt.test", "", "as queued", ""});
    cFakeNntpServer server(Posting(article, "240 article posted\r\n"));
    cPostEnv env(server.Port());
    cMessageRef msg = env.Saved("Unsent", {"as queued"});
    // The task is queued before the record is changed. The expected wire text, built from "as
    // queued", shows what it must post.
    auto task = env.Post(msg.get(), "Unsent");
    *msg->Body = {"replaced by the viewer"};
    msg->Headers->clear();
    msg->Subject = "changed";
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");
    // The subject stored in "Sent" is the queued one, so the moved record is the task's copy too.
    EXPECT_EQ(env.Subjects("Sent"), std::vector<std::string>{"Test post"});
    EXPECT_TRUE(env.Subjects("Unsent").empty());
}

// "Lines:" counts what follows the header block as sent: the body, the
// empty line after it and every line of the uuencoded files.
TEST(PostMessage, LinesCountsTheBodyAsSentWithTheAttachments)
{
    const std::string dir = fs::temp_directory_path() / "tidora-post-lines/";
    fs::create_directories(dir);
    std::ofstream(dir + "c.bin", std::ios::binary) << std::string(100, 'c');
    // Seven lines up to the body's empty line; the "Lines: 2" here is replaced below with the
    // count the task must write.
    cStringList lines = {"From: Ann <ann@example.org>", "Subject: Test post", "Lines: 2", "", "one", "two", ""};
    for (auto& line : ListFromText(Uuencoded("c.bin", std::string(100, 'c')))) lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u + 6u);  // begin, three data lines, "`", end
    // After the header block come 2 body lines, the empty line and 6 uuencoded lines, giving 2 + 1
    // + 6 = 9.
    lines[2] = "Lines: 9";
    cFakeNntpServer server(Posting(Wire(lines), "240 article posted\r\n"));
    cPostEnv env(server.Port());
    cMessageRef msg = env.Saved("Unsent", {"one", "two"}, {dir + "c.bin"});
    *msg->Headers = {"From: Ann <ann@example.org>", "Subject: Test post", "Lines: 2"};
    {
        cMailbox unsent;
        ASSERT_TRUE(unsent.LoadFile(LocalFolderPath("Unsent")));
        // Writes the changed headers into the folder file, where the task reads the record from.
        ASSERT_TRUE(unsent.ModifyMessage(msg.get()));
    }
    EXPECT_FALSE(env.Run({env.Post(msg.get(), "Unsent")}));
    EXPECT_EQ(server.Problems(), "");
    const auto sent = StoredRecords(LocalFolderPath("Sent"));
    ASSERT_EQ(sent.size(), 1u);
    cMailbox sentStore;
    ASSERT_TRUE(sentStore.LoadFile(LocalFolderPath("Sent")));
    ASSERT_TRUE(sentStore.GetFullMessage(sent[0].get()));
    // The record moved to "Sent" keeps the recounted header, not the saved one.
    EXPECT_EQ((*sent[0]->Headers)[2], "Lines: 9");
    fs::remove_all(dir);
}

// Articles written in any language reach the server in a form our own
// parser (as every reader) gives back exactly as typed: encoded words in
// the header block, the body as UTF-8 8bit, no header line past 78.
TEST(PostMessage, ComposedArticlesReadBackAsTyped)
{
    const std::string dir = fs::temp_directory_path() / "tidora-post-typed/";
    fs::create_directories(dir);
    std::ofstream(dir + "notes.txt", std::ios::binary) << "attached text\n";
    struct Case {
        std::string From, Subject, References, Body;
        std::vector<std::string> Attachments;
    };
    // The cases cover non-ASCII UTF-8 names, subjects and bodies, subjects long enough to need
    // folding, an attachment, and a subject holding literal "=?…?=" text and trailing spaces.
    const Case cases[] = {
        {"Ann <ann@example.org>", "Plain news", "", "Hello\nworld", {}},
        {"J\xC3\xBCrgen M\xC3\xBCller <jm@example.de>", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen",
         "<a@example.de>", "Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F" "e\n-- \nJ\xC3\xBCrgen", {}},
        {"\xE5\xB1\xB1\xE7\x94\xB0 <yamada@example.jp>", "Re: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E " + std::string(40, 'x'),
         "<a@example.jp> <b@example.jp>", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF", {}},
        {"Ann <ann@example.org>", "Files \xF0\x9F\x93\x8E attached", "", "See the file.", {dir + "notes.txt"}},
        {"Ann <ann@example.org>", "A very long subject line " + std::string(120, 'y') + " with =?literal?= text  ",
         "", "", {}},
    };
    for (const Case& c : cases) {
        cMessageRef msg;
        cStringList lines;
        {
            // The server below must know the article before the task runs.
            cScopedRecordingPlatform composing;
            SetAppPaths(dir);
            fs::create_directories(AppPaths().TempDir);
            msg = ComposeMessage({"srv", c.From, c.Subject, "alt.test", c.References, c.Body, c.Attachments});
            lines = BuildArticleLines(*msg);
        }
        // A fresh server and environment per case, since each script expects one article.
        cFakeNntpServer server(Posting(Wire(lines), "240 article posted\r\n"));
        cPostEnv env(server.Port());
        {
            cMailbox unsent;
            ASSERT_TRUE(unsent.LoadFile(LocalFolderPath("Unsent")));
            ASSERT_TRUE(unsent.AddMessage(msg.get()));
        }
        auto task = env.Post(msg.get(), "Unsent");
        EXPECT_FALSE(env.Run({task}));
        EXPECT_EQ(server.Problems(), "") << c.Subject;
        EXPECT_TRUE(task->Posted());

        // The first empty line ends the header block.
        const size_t blank = std::find(lines.begin(), lines.end(), "") - lines.begin();
        for (size_t i = 0; i < blank; ++i) {
            // Every header line is at most 78 bytes and pure ASCII, so any non-ASCII text must
            // reach the server in encoded form.
            EXPECT_LE(lines[i].size(), 78u) << lines[i];
            for (char ch : lines[i]) ASSERT_LT(static_cast<unsigned char>(ch), 0x80u) << lines[i];
        }
        // The Lines value counts everything after the blank line. E.g. with 10 lines and the blank
        // at index 6, it must be "Lines: 3".
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Lines: " + std::to_string(lines.size() - blank - 1)),
                  lines.end());
        const std::string file = env.Dir + "posted.txt";
        std::string text;
        for (const auto& line : lines) text += line + "\r\n";
        // Lines are joined with CRLF, as they were sent, so the parser reads the same bytes the
        // server got.
        WriteFile(file, text);
        cMessageRef parsed = cMessageRef::Adopt(NewMessage(true));
        ParseMessageFile(file, parsed.get());
        EXPECT_EQ(parsed->Subject, c.Subject);
        EXPECT_EQ(parsed->From, c.From);
        const cStringList typed = ListFromText(c.Body);
        // The parsed body may be longer than what was typed, since the empty line and any
        // uuencoded lines follow it, so only the leading lines are compared.
        ASSERT_GE(parsed->Body->size(), typed.size());
        EXPECT_EQ(cStringList(parsed->Body->begin(), parsed->Body->begin() + typed.size()), typed);
        // An article without references must give back an empty References value.
        EXPECT_EQ(GetHeaderValue(*parsed->Headers, "References:", false), c.References);
        EXPECT_EQ(parsed->Attachments->size(), c.Attachments.size());
    }
    fs::remove_all(dir);
}
