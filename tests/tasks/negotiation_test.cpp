// A task's connection agrees on capabilities and compression: the tasks log
// says what was agreed on, the account can turn compression off, and a
// compressed header fetch stores exactly what a plain one does.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "tasks/unitTask_FetchHeaders.h"

using namespace tasktest;

namespace {

const std::string Greeting = "200 news.example ready\r\n";

std::string OverviewReply()
{
    // Forty overview lines; every line after the first names the previous article in its
    // references field, and sizes run from 1001 upward.
    std::string reply = "224 overview follows\r\n";
    for (int n = 1; n <= 40; ++n)
        reply += std::to_string(n) + "\tSubject " + std::to_string(n) +
                 "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" +
                 std::to_string(n) + "@example.org>\t" +
                 (n > 1 ? "<" + std::to_string(n - 1) + "@example.org>" : "") + "\t" +
                 std::to_string(1000 + n) + "\t20\r\n";
    return reply + ".\r\n";
}

// The conversation after the greeting, up to the overview command.
cNntpScript Negotiation(bool offersCompression, bool accountWantsIt)
{
    cNntpScript script;
    script.serverSends(Greeting)
        .expectClient("CAPABILITIES\r\n")
        .serverSends("101 Capability list:\r\nVERSION 2\r\nREADER\r\nOVER\r\n" +
                     std::string(offersCompression ? "COMPRESS DEFLATE\r\n" : "") + ".\r\n");
    // COMPRESS DEFLATE is expected only when the server offers it and the account wants it;
    // compress() makes the rest of the script deflate-compressed after the 206 reply.
    if (offersCompression && accountWantsIt)
        script.expectClient("COMPRESS DEFLATE\r\n").serverSends("206 Compressing\r\n").compress();
    return script;
}

std::string StoreBytes()
{
    const std::string index = GroupStorePath("srv", "alt.test");
    // The second store file shares the index path, with its last four characters replaced by
    // ".mwx".
    return FileBytes(index) + "|" + FileBytes(index.substr(0, index.size() - 4) + ".mwx");
}

std::vector<std::string> TaskLines(cTaskTestEnv& env)
{
    std::vector<std::string> lines;
    // rfind with position 0 is a prefix test: only task-coloured lines starting with "Negotiated"
    // are kept.
    for (const auto& line : env.Window.LogLines())
        if (line.Colour == LogColourTask && line.Text.rfind("Negotiated", 0) == 0) lines.push_back(line.Text);
    return lines;
}

}  // namespace

TEST(Negotiation, CompressedFetchStoresWhatAPlainOneDoesAndTheLogSaysWhatWasAgreed)
{
    struct Case {
        const char* Name;
        bool Offered, Wanted;
        const char* Logged;
    };
    const Case cases[] = {
        {"offered and wanted", true, true, "Negotiated with 127.0.0.1: COMPRESS DEFLATE, OVER"},
        {"turned off for the account", true, false,
         "Negotiated with 127.0.0.1: compression turned off for this account, OVER"},
        {"not offered", false, true, "Negotiated with 127.0.0.1: no compression offered, OVER"},
    };
    // Filled by the first case, the compressed fetch; each later case must produce the same bytes.
    std::string plainStore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cFakeNntpServer server(Negotiation(c.Offered, c.Wanted)
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 40 1 40 alt.test\r\n")
                                   .expectClient("OVER 1-40\r\n")
                                   .serverSends(OverviewReply()));
        cTaskTestEnv env;
        env.AddAccount("srv", server.Port());
        env.Subscribe("srv", "alt.test");
        // In the "not offered" case the account still wants compression, so the log must blame the
        // server, not the account.
        OpenServerSettings("srv")->SetCompression(c.Wanted);
        auto task = std::make_shared<cTask_FetchHeaders>();
        task->SetTaskInfo("srv", "alt.test", true);
        EXPECT_FALSE(env.Run({task})) << env.Window.ErrorsText();
        EXPECT_EQ(server.Problems(), "");
        EXPECT_EQ(TaskLines(env), std::vector<std::string>{c.Logged});
        // All forty overview lines must be stored whichever way the reply travelled.
        EXPECT_EQ(StoredRecords(GroupStorePath("srv", "alt.test")).size(), 40u);
        if (plainStore.empty())
            plainStore = StoreBytes();
        else
            EXPECT_EQ(StoreBytes(), plainStore);
    }
}
