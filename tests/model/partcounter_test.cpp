// Part counters of binary posts as posting tools write them, the series
// key their parts share, and the file name a subject names.

#include "model/unitPartCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct cSubjectCase {
    const char* Subject;
    int32_t Part, Total;  // 0, 0: not a part of a series
    // Parts of one file share a letter; every other pair of parts has
    // different keys.
    char File;
    const char* FileName;
    const char* Key = nullptr;  // checked where given
};

// Subjects of real posts first (set counter, quoted name, yEnc, size), then
// the older forms with the counter at the end, then bad input.
const cSubjectCase SubjectCases[] = {
    {"[1/7] - \"manual.pdf\" yEnc (1/4) 250016", 1, 4, 'A', "manual.pdf",
     "[1/7] - \"manual.pdf\" yEnc ((%Korvu_Part)/(%Korvu_Part)) 250016"},
    {"[1/7] - \"manual.pdf\" yEnc (4/4) 250016", 4, 4, 'A', "manual.pdf"},
    {"[3/7] - \"big-random.bin\" yEnc (1/8) 1500000", 1, 8, 'B', "big-random.bin"},
    {"[3/7] - \"big-random.bin\" yEnc (8/8) 1500000", 8, 8, 'B', "big-random.bin"},
    {"[1/7] - \"noise-c.bin\" yEnc (1/4) 524288", 1, 4, 'C', "noise-c.bin"},
    // The set counter stays in the key: another file of the set is another series.
    {"[2/7] - \"noise-c.bin\" yEnc (1/4) 524288", 1, 4, 'D', "noise-c.bin"},
    {"[1/7] - \"manual.pdf\" yEnc", 0, 0, '-', "manual.pdf"},
    {"[1/3] - sources-1.0.zip", 0, 0, '-', "sources-1.0.zip"},
    // A lone counter in front counts the parts.
    {"[1/3] sources-1.0.zip", 1, 3, 'E', "sources-1.0.zip"},
    {"[3/3] sources-1.0.zip", 3, 3, 'E', "sources-1.0.zip"},
    {"random-45x1000.bin - part 1 of 4", 1, 4, 'F', "random-45x1000.bin"},
    {"random-45x1000.bin - part 4 of 4", 4, 4, 'F', "random-45x1000.bin"},
    {"random-45x1000.bin - Part 2 OF 3", 2, 3, 'Z', "random-45x1000.bin"},
    {"clip.avi 2 of 3", 2, 3, 'G', "clip.avi"},
    {"\"track01.flac\" (2/9) yEnc", 2, 9, 'H', "track01.flac"},
    {"My stuff - song.ogg yEnc (1/5)", 1, 5, 'I', "song.ogg"},
    {"\"My stuff\" - song.ogg yEnc (2/5)", 2, 5, 'J', "song.ogg"},
    {"\"My stuff\" yEnc (1/5)", 1, 5, 'K', "My stuff"},
    // Digits inside the quoted name are no counter.
    {"\"holiday (2/3).jpg\" yEnc (1/2)", 1, 2, 'L', "holiday (2/3).jpg"},
    {"\"only (2/3) quoted.txt\"", 0, 0, '-', "only (2/3) quoted.txt"},
    {"\"open quote.bin yEnc (1/2)", 1, 2, 'M', "quote.bin"},
    {"\"Überraschung-été.mkv\" yEnc (2/3) 1234", 2, 3, 'N', "Überraschung-été.mkv"},
    {"Ελληνικά.txt (1/2)", 1, 2, 'O', "Ελληνικά.txt"},
    // The last counter is the part counter, wherever the others stand.
    {"(1/2) first (3/4) last", 3, 4, 'P', ""},
    {"Movie 1.5GB v1.0 archive.7z (1/2)", 1, 2, 'Q', "archive.7z"},
    {"set.part01.rar [01/20]", 1, 20, 'R', "set.part01.rar"},
    {"movie.001 ( 2 / 20 )", 2, 20, 'S', "movie.001"},
    // Older forms, counter at the end.
    {"pics - a.jpg (03/12)", 3, 12, 'T', "a.jpg", "pics - a.jpg ((%Korvu_Part)/(%Korvu_Part))"},
    {"pics - a.jpg (11/12)", 11, 12, 'T', "a.jpg"},
    {"pics - a.jpg [3 of 12]", 3, 12, 'U', "a.jpg", "pics - a.jpg [(%Korvu_Part) of (%Korvu_Part)]"},
    {"single (1/1)", 1, 1, 'V', ""},
    {"file 3/12", 0, 0, '-', ""},
    {"(x/5)", 0, 0, '-', ""},
    {"no counter ()", 0, 0, '-', ""},
    {"12)", 0, 0, '-', ""},
    {"Top 10 of the year.jpg", 0, 0, '-', "year.jpg"},
    {"", 0, 0, '-', ""},
    {"   ", 0, 0, '-', ""},
    // Replies are never parts.
    {"Re: holiday-001.png (1/3)", 0, 0, '-', "holiday-001.png"},
    {"RE: x (1/3)", 0, 0, '-', ""},
    {"Re[2]: x (1/3)", 0, 0, '-', ""},
    {"Re^3: x (1/3)", 0, 0, '-', ""},
    {"AW: x (1/3)", 0, 0, '-', ""},
    {"Reunion.zip (1/3)", 1, 3, 'W', "Reunion.zip"},
    // A description post, numbered 0, is no part.
    {"\"intro.nfo\" yEnc (0/5)", 0, 0, '-', "intro.nfo"},
    // Absurd counters.
    {"x (1/20000)", 1, 20000, 'X', ""},
    {"x (1/20001)", 0, 0, '-', ""},
    {"big (1/99999999999)", 0, 0, '-', ""},
    {"big (99999999999/3)", 0, 0, '-', ""},
    {"x (5/0)", 0, 0, '-', ""},
    {"x (0/0)", 0, 0, '-', ""},
    {"x (3/2)", 0, 0, '-', ""},
    // A counter that is not the last one is not taken instead.
    {"x (1/2) y (0/2)", 0, 0, '-', ""},
};

TEST(PartCounter, SubjectTable)
{
    struct cFound {
        const cSubjectCase* Case;
        std::string Key;
    };
    std::vector<cFound> found;
    for (const cSubjectCase& c : SubjectCases) {
        std::string key;
        int32_t part = 0, total = 0;
        const bool isPart = DetectPartNumbers(c.Subject, key, part, total);
        EXPECT_EQ(isPart, c.Total != 0) << c.Subject;
        EXPECT_EQ(SubjectFileName(c.Subject), c.FileName) << c.Subject;
        if (!isPart) continue;
        EXPECT_EQ(part, c.Part) << c.Subject;
        EXPECT_EQ(total, c.Total) << c.Subject;
        if (c.Key) {
            EXPECT_EQ(key, c.Key) << c.Subject;
        }
        found.push_back({&c, key});
    }
    for (const cFound& a : found)
        for (const cFound& b : found)
            EXPECT_EQ(a.Key == b.Key, a.Case->File == b.Case->File) << a.Case->Subject << " | " << b.Case->Subject;
}

// The name proposed for what is made of several series (an NZB of them).
TEST(PartCounter, SeriesFileName)
{
    struct cCase {
        std::vector<std::string> Subjects;
        const char* Name;
    };
    const cCase cases[] = {
        {{"[1/7] - \"manual.pdf\" yEnc (1/4) 250016"}, "manual.pdf"},
        {{"[1/3] - \"manual.pdf\" yEnc (1/4)", "[2/3] - \"manual.pdf.par2\" yEnc (1/1)",
          "[3/3] - \"manual.pdf.vol0+1.par2\" yEnc (1/2)"},
         "manual.pdf"},
        {{"\"holiday.part01.rar\" yEnc (1/9)", "\"holiday.part02.rar\" yEnc (1/9)", "\"holiday.par2\" yEnc (1/1)"},
         "holiday"},
        {{"\"My Song 1.mp3\" yEnc (1/3)", "\"My Song 2.mp3\" yEnc (1/3)"}, "My Song"},
        // Nothing shared up to a word's end: the first one's.
        {{"a.bin (1/1)", "b.bin (1/2)"}, "a.bin"},
        {{"song.ogg (1/2)", "songbook.pdf (1/2)"}, "song.ogg"},
        // A subject that names no file stands for itself.
        {{"  Holiday pictures (1/5) "}, "Holiday pictures (1/5)"},
        {{}, ""},
    };
    for (const cCase& c : cases) EXPECT_EQ(SeriesFileName(c.Subjects), c.Name) << c.Subjects.size();
}

TEST(PartCounter, ReplaceTrailingNumberMovesThePosition)
{
    const std::string s = "ab12cd";
    std::string key = s;
    int p = 4;
    int32_t number = 0;
    ASSERT_TRUE(ReplaceTrailingNumber(s, key, p, number));
    EXPECT_EQ(number, 12);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(key, "ab(%Korvu_Part)cd");
    // No digit at p: p stays, nothing changes.
    key = s;
    p = 5;
    EXPECT_FALSE(ReplaceTrailingNumber(s, key, p, number));
    EXPECT_EQ(p, 5);
    EXPECT_EQ(key, s);
    p = 0;
    EXPECT_FALSE(ReplaceTrailingNumber(s, key, p, number));
}

}  // namespace
