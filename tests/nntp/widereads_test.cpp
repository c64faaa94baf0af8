// Reads of 64 KB over a real socket: the reply is waiting whole before the
// client reads, so every read takes a full 64 KB and the padding in front
// decides where the first one ends. That end is moved over every byte of
// the reply's last lines: a line cut in two, CR and LF apart, the end line
// "." cut anywhere.

#include "support/NntpTestClient.h"
#include "nntp/unitTcpSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The TCP transport over one end of a socket pair, noting the size of
// every read that brought data.
class cNotingTransport : public cSocketTransport {
public:
    cNotingTransport(int fd, std::vector<size_t>& reads) : Inner(fd), Reads(reads) {}
    void WaitForData(int ms) override { Inner.WaitForData(ms); }
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        const std::ptrdiff_t n = Inner.Read(buffer, max);
        if (n > 0) Reads.push_back(size_t(n));
        return n;
    }
    std::size_t Write(std::string_view data) override { return Inner.Write(data); }
    void Shutdown() override { Inner.Shutdown(); }

private:
    cTcpTransport Inner;
    std::vector<size_t>& Reads;
};

class cSocketPairServer {
public:
    explicit cSocketPairServer(TLiteSocket& client)
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        ServerFd = fds[1];
        client.TransportFactory = [this, fd = fds[0]](std::string&) {
            return std::make_unique<cNotingTransport>(fd, Reads);
        };
        Send("200 ready\r\n");
        // Everything is sent before it is read: a wait means a fault.
        client.TimeOut = 2;
    }
    ~cSocketPairServer() { close(ServerFd); }
    // The reply must fit the socket's buffer whole: it is sent before the
    // client reads, so that each read takes all it may.
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(send(ServerFd, bytes.data(), bytes.size(), MSG_DONTWAIT), ssize_t(bytes.size()));
    }
    std::string ClientSent()
    {
        char buffer[4096];
        const ssize_t n = recv(ServerFd, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }
    std::vector<size_t> Reads;

private:
    int ServerFd = -1;
};

// Lines of about 1000 bytes made by line(i, padding) and then tail, with
// the padding chosen so that tail starts `cut` bytes before the end of the
// first 64 KB of the reply (status line included).
std::string PaddedReply(const std::string& status, const std::string& tail, size_t cut,
                        std::string (*line)(int, size_t), int& lines)
{
    std::string reply = status;
    const size_t target = ReadChunkSize - cut;
    lines = 0;
    while (reply.size() + 2000 < target) reply += line(++lines, 900);
    const size_t plain = line(lines + 1, 0).size();
    reply += line(++lines, target - reply.size() - plain);
    EXPECT_EQ(reply.size(), target);
    return reply + tail;
}

std::string OverviewLine(int n, size_t padding)
{
    const std::string number = std::to_string(n);
    return number + "\tSubject " + std::string(padding, 's') + "\tjoe@example.com\t" +
           "Mon, 1 Jan 2024 10:00:00 +0000\t<m" + number + "@x>\t<r@x>\t1500\t20\r\n";
}

std::string GroupLine(int n, size_t padding)
{
    return "alt.g" + std::to_string(n) + std::string(padding, 'g') + " 2 1 y\r\n";
}

std::string BodyLine(int n, size_t padding)
{
    // Every third line starts with a dot, which arrives doubled.
    return (n % 3 == 0 ? ".." : "") + std::string(padding, 'b') + std::to_string(n % 10) + "\r\n";
}

// Lines ending in CR LF, with the doubled dot of each stuffed line undone.
std::string Unstuffed(const std::string& data)
{
    std::string out;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);)
        out += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\n";
    return out;
}

TEST(WideReads, OverviewCutAtEveryByteOfItsLastLineAndEndLine)
{
    const std::string last = "9999\tLast\tann@example.org\tTue, 2 Jan 2024 11:00:00 +0000\t<last@x>\t\t77\t3\r\n";
    const std::string tail = last + ".\r\n";
    for (size_t cut = 0; cut <= tail.size(); ++cut) {
        SCOPED_TRACE(cut);
        cRecordingNntp nntp;
        cSocketPairServer server(nntp);
        ASSERT_TRUE(nntp.Connect());
        int lines = 0;
        server.Send(PaddedReply("224 overview\r\n", tail, cut, OverviewLine, lines));
        cXOverBlocks blocks;
        ASSERT_TRUE(nntp.XOver(1, 9999, blocks));
        EXPECT_EQ(server.ClientSent(), "XOVER 1-9999\r\n");
        ASSERT_EQ(blocks.size(), size_t(lines) + 1);
        EXPECT_EQ(blocks[size_t(lines) - 1].Number, lines);
        EXPECT_EQ(blocks.back().Number, 9999);
        EXPECT_EQ(blocks.back().Subject, "Last");
        EXPECT_EQ(blocks.back().References, "");
        EXPECT_EQ(blocks.back().Bytes, 77);
        EXPECT_EQ(nntp.SkippedOverviewLines(), 0);
        ASSERT_GE(server.Reads.size(), 2u);
        EXPECT_EQ(server.Reads[1], ReadChunkSize) << "the first read of the reply is not full";
        EXPECT_TRUE(nntp.Errors.empty());
    }
}

TEST(WideReads, GroupListCutAtEveryByteOfItsLastLineAndEndLine)
{
    const std::string tail = "alt.last 5 1 y\r\n.\r\n";
    for (size_t cut = 0; cut <= tail.size(); ++cut) {
        SCOPED_TRACE(cut);
        cRecordingNntp nntp;
        cSocketPairServer server(nntp);
        ASSERT_TRUE(nntp.Connect());
        int lines = 0;
        server.Send(PaddedReply("215 list\r\n", tail, cut, GroupLine, lines));
        cStringList groups;
        ASSERT_TRUE(nntp.GetGroupsList(groups));
        ASSERT_EQ(groups.size(), size_t(lines) + 1);
        EXPECT_EQ(groups[0], "alt.g1" + std::string(900, 'g'));
        EXPECT_EQ(groups.back(), "alt.last");
        ASSERT_GE(server.Reads.size(), 2u);
        EXPECT_EQ(server.Reads[1], ReadChunkSize);
    }
}

TEST(WideReads, BodyCutAtEveryByteOfAStuffedLineAndTheEnd)
{
    const std::string tail = "..dot\r\nlast\r\n.\r\n";
    for (size_t cut = 0; cut <= tail.size(); ++cut) {
        SCOPED_TRACE(cut);
        cRecordingNntp nntp;
        cSocketPairServer server(nntp);
        ASSERT_TRUE(nntp.Connect());
        int lines = 0;
        const std::string status = "222 1 <a@b>\r\n";
        const std::string reply = PaddedReply(status, tail, cut, BodyLine, lines);
        server.Send(reply);
        std::ostringstream out;
        ASSERT_TRUE(nntp.GetArticle(akBody, 1, out));
        // The data unstuffed, without the end line and the line break before it.
        std::string expected =
            Unstuffed(reply.substr(status.size(), reply.size() - status.size() - 3));
        expected.resize(expected.size() - 2);
        EXPECT_EQ(out.str(), expected);
        EXPECT_TRUE(out.str().ends_with("\r\n.dot\r\nlast"));
        ASSERT_GE(server.Reads.size(), 2u);
        EXPECT_EQ(server.Reads[1], ReadChunkSize);
    }
}

}  // namespace
