// A part's body held until its turn: in memory while the shared budget
// lasts, in a temporary file past it, and given back whole either way.

#include "TaskTestEnv.h"

#include "tasks/unitPartBuffer.h"

#include <random>
#include <sstream>

using namespace tasktest;

namespace {

std::string RandomText(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(random());
    return data;
}

// Written in uneven pieces, as a connection's reads come.
void WriteInPieces(std::ostream& out, const std::string& data)
{
    for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 1000 + 1)
        out.write(data.data() + at, std::streamsize(std::min(piece, data.size() - at)));
}

std::string Replayed(const cPartBuffer& buffer)
{
    std::ostringstream out;
    buffer.ReplayTo(out);
    return out.str();
}

size_t TempFiles(const cTaskTestEnv& env)
{
    return size_t(std::distance(std::filesystem::directory_iterator(env.Dir + "Temp"),
                                std::filesystem::directory_iterator()));
}

}  // namespace

TEST(PartBuffer, BodiesPastTheBudgetSpillToATempFileAndComeBackWhole)
{
    cTaskTestEnv env;
    cPartBudget budget(6000);
    std::atomic<int64_t> received{0};
    const std::string first = RandomText(5000, 1), second = RandomText(9000, 2);
    {
        cPartBuffer a(budget, received), b(budget, received);
        WriteInPieces(a.Stream(), first);
        EXPECT_EQ(TempFiles(env), 0u) << "the first body fits the budget";
        WriteInPieces(b.Stream(), second);
        EXPECT_EQ(TempFiles(env), 1u) << "the second runs past it";
        EXPECT_TRUE(a.Stream().good() && b.Stream().good());
        EXPECT_EQ(a.Failure(), "");
        EXPECT_EQ(Replayed(a), first);
        EXPECT_EQ(Replayed(b), second);
        EXPECT_EQ(received, 14000);
    }
    EXPECT_EQ(TempFiles(env), 0u);
    // The budget is whole again: a body of its size stays in memory.
    cPartBuffer c(budget, received);
    WriteInPieces(c.Stream(), RandomText(6000, 3));
    EXPECT_EQ(TempFiles(env), 0u);
}
