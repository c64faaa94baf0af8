/*
 * Locates the INN server prepared for the integration tests and feeds articles to it.
 * FromEnvironment reads KEY=VALUE lines from server.env into a cInnServer. FeedArticle then
 * connects to its feed port and offers one article with IHAVE through a cFeedConnection.
 */
#include "InnTestServer.h"

#include "nntp/LiteNNTP2.h"

#include <cstdlib>
#include <fstream>
#include <map>

bool cInnServer::FromEnvironment(cInnServer& server, std::string& error)
{
    const char* dir = std::getenv("TIDORA_INN_DIR");
    if (!dir) {
        error = "TIDORA_INN_DIR is not set: run these tests through ctest";
        return false;
    }
    std::ifstream in(std::string(dir) + "/server.env");
    if (!in) {
        error = std::string("no INN test server in ") + dir;
        return false;
    }
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        // Lines without '=' are skipped. A missing key reads as an empty string, and atoi turns it
        // into port 0.
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    server.Host = facts["INN_HOST"];
    server.FeedPort = std::atoi(facts["INN_FEED_PORT"].c_str());
    server.ReaderPort = std::atoi(facts["INN_READER_PORT"].c_str());
    server.TlsPort = std::atoi(facts["INN_TLS_PORT"].c_str());
    server.TlsCertificate = facts["INN_TLS_CERT"];
    server.User = facts["INN_USER"];
    server.Password = facts["INN_PASSWORD"];
    return true;
}

namespace {

// Feeds go through the line socket itself; innd greets peers in transit mode.
class cFeedConnection : public TLiteNNTP2 {
public:
    bool Exchange(const std::string& line, std::string& code)
    {
        WriteLine(line);
        if (!ReadResponse(true, false)) return false;
        code = ResponseCode();
        return true;
    }
};

}  // namespace

bool FeedArticle(const cInnServer& server, const std::string& messageId,
                 const cStringList& lines, std::string& error)
{
    cFeedConnection feed;
    feed.Server = server.Host;
    feed.Port = server.FeedPort;
    feed.TimeOut = 10;
    // Whatever the connection reports is kept as the reason returned to the caller.
    feed.OnError = [&](TLiteSocket&, ErrorTypes, const std::string& text) { error = text; };
    std::string code;
    if (!feed.Connect() || !feed.Exchange("IHAVE " + messageId, code)) return false;
    if (code == "435") return true;  // innd has it from an earlier run
    if (code != "335") {
        error = "IHAVE refused: " + feed.ReceivedData();
        return false;
    }
    // Lines starting with a dot get a second dot, so none is taken for the "." that ends the
    // article.
    for (const auto& line : lines) feed.WriteLine(!line.empty() && line[0] == '.' ? "." + line : line);
    if (!feed.Exchange(".", code)) return false;
    if (code == "235") return true;
    error = "article refused: " + feed.ReceivedData();
    return false;
}
