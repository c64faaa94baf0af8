// Header fetches of groups numbered past 2^31: the full numbers stored and
// remembered, the store renumbered when a fetch passes its window, a range
// of 10^9 numbers without an allocation by the range, and the server
// numbers no article can have.

#include "TaskTestEnv.h"

#include "config/unitAccountSettings.h"
#include "support/FakeNntpServer.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <atomic>
#include <cstdlib>
#include <new>

using namespace tasktest;

// Every allocation of this program goes through here; the largest one is
// kept while gTrackAllocations is set.
namespace {
std::atomic<bool> gTrackAllocations{false};
std::atomic<size_t> gLargestAllocation{0};
}  // namespace

// GCC cannot see that the replaced operator new below takes from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    if (gTrackAllocations) {
        size_t seen = gLargestAllocation.load();
        while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {
const std::string Greeting = "200 news.example ready\r\n";
constexpr int64_t Window = 2147483647;

std::shared_ptr<cTask_FetchHeaders> FetchHeaders()
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo("srv", "alt.test", true);
    return task;
}

std::string N(int64_t n) { return std::to_string(n); }

cNntpScript SelectGroup(const std::string& numbers)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("GROUP alt.test\r\n")
        .serverSends("211 " + numbers + " alt.test\r\n");
}

std::string Overview(const std::string& number)
{
    return number + "\tSubject " + number + "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" +
           number + "@example.org>\t\t1234\t20\r\n";
}

std::string OverviewReply(std::initializer_list<int64_t> numbers)
{
    std::string reply = "224 overview follows\r\n";
    for (int64_t n : numbers) reply += Overview(N(n));
    return reply + ".\r\n";
}

// The fetch of low..high, all new, each number sent.
cNntpScript FetchOf(int64_t low, int64_t high)
{
    std::string reply = "224 overview follows\r\n";
    for (int64_t n = low; n <= high; ++n) reply += Overview(N(n));
    return SelectGroup(N(high - low + 1) + " " + N(low) + " " + N(high))
        .expectClient("XOVER " + N(low) + "-" + N(high) + "\r\n")
        .serverSends(reply + ".\r\n");
}

std::string BaseKey()
{
    return OpenServerSettings("srv")->Ini().ReadString("alt.test", "ArticleNumberBase", "missing");
}

bool Logged(cTaskTestEnv& env, const std::string& part)
{
    for (const auto& line : env.Window.LogLines())
        if (line.Text.find(part) != std::string::npos) return true;
    return false;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(FetchHeadersNumbers, GroupsNumberedPast32BitsStoreAndRememberTheirFullNumbers)
{
    struct cCase {
        int64_t Low;
        const char* Base;  // the group's "ArticleNumberBase" after the first fetch
    } const cases[] = {
        {2147483640, "missing"},     // just below 2^31: stored as before
        {2147483645, "2147483644"},  // across 2^31
        {4294967306, "4294967305"},  // past 2^32
        {100000000000, "99999999999"},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Low);
        const int64_t high = c.Low + 4;
        cFakeNntpServer server(FetchOf(c.Low, high));
        cFetchEnv env(server.Port());
        auto task = FetchHeaders();
        EXPECT_FALSE(env.Run({task})) << env.Window.ErrorsText();
        EXPECT_EQ(server.Problems(), "");
        EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{c.Low, c.Low + 1, c.Low + 2, c.Low + 3, high}));
        EXPECT_EQ(LastFetched(), high);
        EXPECT_EQ(BaseKey(), c.Base);
        EXPECT_EQ(task->LastStatus(), "5 new message(s)");

        // The next fetch starts after the remembered number.
        cFakeNntpServer next(SelectGroup("6 " + N(c.Low) + " " + N(high + 1))
                                 .expectClient("XOVER " + N(high + 1) + "-" + N(high + 1) + "\r\n")
                                 .serverSends(OverviewReply({high + 1})));
        env.Repoint(next.Port());
        EXPECT_FALSE(env.Run({FetchHeaders()})) << env.Window.ErrorsText();
        EXPECT_EQ(next.Problems(), "");
        EXPECT_EQ(StoredNumbers().back(), high + 1);
        EXPECT_EQ(LastFetched(), high + 1);
    }
}

// The store holds 10^11 .. 10^11+4 (base 10^11-1); the group then runs past
// the store's window. With the oldest three expired the store is renumbered
// from the first kept one; with none expired the store cannot hold both.
TEST(FetchHeadersNumbers, AFetchPastTheStoresWindowRenumbersTheStoreOrRefuses)
{
    constexpr int64_t Low = 100000000000;
    const int64_t last = Low + Window;
    struct cCase {
        const char* Name;
        int64_t ServerLow;
        bool Renumbered;
    } const cases[] = {
        {"three expired", Low + 3, true},
        {"none expired", Low, false},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cFakeNntpServer first(FetchOf(Low, Low + 4));
        cFetchEnv env(first.Port());
        ASSERT_FALSE(env.Run({FetchHeaders()})) << env.Window.ErrorsText();
        EXPECT_EQ(first.Problems(), "");

        cNntpScript script = SelectGroup("5 " + N(c.ServerLow) + " " + N(last));
        if (c.Renumbered)
            script.expectClient("XOVER " + N(last - 2499) + "-" + N(last) + "\r\n")
                .serverSends(OverviewReply({last - 1, last}));
        cFakeNntpServer second(script);
        env.Repoint(second.Port());
        EXPECT_EQ(env.Run({FetchHeaders()}), !c.Renumbered);
        EXPECT_EQ(second.Problems(), "");
        if (c.Renumbered) {
            EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{Low + 3, Low + 4, last - 1, last}));
            EXPECT_EQ(BaseKey(), N(Low + 2));
            EXPECT_EQ(LastFetched(), last);
            EXPECT_TRUE(Logged(env, "The store of alt.test was renumbered to hold articles after " + N(Low + 2)));
        } else {
            EXPECT_TRUE(Contains(env.Window.ErrorsText(),
                                 "The stored articles from number 100000000000 on and the new ones up to " +
                                     N(last) + " span more than 2147483647 numbers, which one store cannot "
                                               "hold; the store was left as it is"))
                << env.Window.ErrorsText();
            EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{Low, Low + 1, Low + 2, Low + 3, Low + 4}));
            EXPECT_EQ(BaseKey(), N(Low - 1));
            EXPECT_EQ(LastFetched(), Low + 4);
        }
        ReleaseMainFormConnection("srv");
    }
}

// Before, the range's size was reserved at once ("vector::reserve" with the
// limit off); now only what arrives costs memory.
TEST(FetchHeadersNumbers, WithoutALimitARangeOfABillionCostsOnlyWhatArrives)
{
    constexpr int64_t High = 1000000000;
    cFakeNntpServer server(SelectGroup("2 1 " + N(High))
                               .expectClient("XOVER 1-" + N(High) + "\r\n")
                               .serverSends(OverviewReply({1, High})));
    cFetchEnv env(server.Port());
    OpenServerSettings("srv")->SetDownloadLimitExists(false);
    gLargestAllocation = 0;
    gTrackAllocations = true;
    auto task = FetchHeaders();
    const bool failed = env.Run({task});
    gTrackAllocations = false;
    EXPECT_FALSE(failed) << env.Window.ErrorsText();
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, High}));
    EXPECT_EQ(LastFetched(), High);
    // A chunk of records is 9 MB; a bit per number of the range would be 125 MB.
    EXPECT_LT(gLargestAllocation.load(), size_t(16) << 20);
}

TEST(FetchHeadersNumbers, NumbersNoArticleCanHaveAreClearErrorsAndStoreNothing)
{
    struct cCase {
        const char* Name;
        std::string Group;  // the GROUP reply's numbers
        std::string Overview;  // the overview, when the GROUP reply is sound
        const char* Error;
    } const cases[] = {
        {"GROUP number past 2^63", "1 9223372036854775808 9223372036854775808", "",
         "is past the largest article number"},
        {"GROUP count past 2^63", "99999999999999999999 1 5", "", "is past the largest article number"},
        {"negative GROUP number", "3 -5 3", "", "is not an article number"},
        {"reversed GROUP range", "5 10 3", "", "the range 10-3 runs backwards"},
        {"overview number past 2^63", "3 1 3",
         Overview("1") + Overview("9223372036854775808") + Overview("3"),
         "The server sent the article number 9223372036854775808, past the largest one "
         "(9223372036854775807); no header was taken"},
    };
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cNntpScript script = SelectGroup(c.Group);
        if (!c.Overview.empty())
            script.expectClient("XOVER 1-3\r\n").serverSends("224 overview follows\r\n" + c.Overview + ".\r\n");
        cFakeNntpServer server(script);
        cFetchEnv env(server.Port());
        EXPECT_TRUE(env.Run({FetchHeaders()}));
        EXPECT_EQ(server.Problems(), "");
        EXPECT_TRUE(Contains(env.Window.ErrorsText(), c.Error)) << env.Window.ErrorsText();
        if (c.Overview.empty()) {
            EXPECT_TRUE(Contains(env.Window.ErrorsText(), "(211 " + c.Group + " alt.test")) << env.Window.ErrorsText();
        }
        EXPECT_TRUE(StoredNumbers().empty());
        EXPECT_EQ(LastFetched(), -1);
        EXPECT_EQ(BaseKey(), "missing");
        ReleaseMainFormConnection("srv");
    }
}
