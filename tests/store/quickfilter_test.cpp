// The quick filter's matching: subject and author, blind to the case of
// letters; a matching reply keeps the rows above it; an empty filter shows
// every row; the whole list stays as it was.

#include "StoreTestFixture.h"

#include "store/unitQuickFilter.h"

namespace {

cMessageRef Row(int32_t number, const std::string& subject, const std::string& name)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->Subject = subject;
    msg->FromName = name;
    msg->FromEmail = "x@example.org";
    return msg;
}

// Two conversations and a lone article:
//   1 "Weekly meeting" (Ann)
//     2 "Re: Weekly meeting" (Bob)
//       3 "Re: Weekly meeting" (Ćwik)
//     4 "Re: Weekly meeting, agenda" (Ann)
//   5 "Zürich trip" (Dora)
//     6 "Re: Zürich trip" (Bob)
//   7 "for sale" (Eve)
cMessageTree Sample()
{
    cMessageTreeBuilder builder;
    const int32_t r1 = builder.AddRow(-1, *Row(1, "Weekly meeting", "Ann"));
    const int32_t r2 = builder.AddRow(r1, *Row(2, "Re: Weekly meeting", "Bob"));
    builder.AddRow(r2, *Row(3, "Re: Weekly meeting", "Ćwik"));
    builder.AddRow(r1, *Row(4, "Re: Weekly meeting, agenda", "Ann"));
    const int32_t r5 = builder.AddRow(-1, *Row(5, "Zürich trip", "Dora"));
    builder.AddRow(r5, *Row(6, "Re: Zürich trip", "Bob"));
    builder.AddRow(-1, *Row(7, "for sale", "Eve"));
    cMessageTree tree;
    builder.Finish(tree);
    return tree;
}

// The tree as text: each row's number, its children in brackets.
std::string Shape(const cMessageTree& tree, int32_t parent = -1)
{
    std::string out;
    for (int32_t row = 0; row < tree.ChildCount(parent); ++row) {
        const int32_t node = tree.Child(parent, row);
        out += (row ? " " : "") + std::to_string(tree.ArticleNumber(node));
        if (tree.Node(node).ChildCount > 0) out += "[" + Shape(tree, node) + "]";
    }
    return out;
}

TEST(QuickFilter, ShowsMatchingRowsWithTheRowsAboveThem)
{
    cQuickFilter filter;
    filter.SetRows(Sample());
    const std::pair<std::string, std::string> cases[] = {
        {"", "1[2[3] 4] 5[6] 7"},
        {"   ", "1[2[3] 4] 5[6] 7"},
        {"AGENDA", "1[4]"},           // a reply keeps its conversation's first row
        {"ćwik", "1[2[3]]"},          // the author, an accented capital folded
        {"bob", "1[2] 5[6]"},
        {"ZÜRICH", "5[6]"},
        {"  sale ", "7"},             // blanks around the text do not count
        {"meeting, agenda", "1[4]"},
        {"tripbob", ""},              // never across subject and author
        {"example.org", "1[2[3] 4] 5[6] 7"},  // the address counts as the author
        {"nothing like it", ""},
    };
    for (const auto& [text, shape] : cases) {
        cMessageTree shown;
        filter.Apply(text, shown);
        EXPECT_EQ(Shape(shown), shape) << '"' << text << '"';
    }
    // The whole list is untouched by any of it.
    EXPECT_EQ(Shape(filter.AllRows()), "1[2[3] 4] 5[6] 7");
}

TEST(QuickFilter, ShownRowsShareTheRecordsOfTheWholeList)
{
    cQuickFilter filter;
    filter.SetRows(Sample());
    cMessageTree shown;
    filter.Apply("sale", shown);
    ASSERT_EQ(shown.NodeCount(), 1);
    EXPECT_EQ(&shown.Headers(), &filter.AllRows().Headers());
    EXPECT_EQ(shown.Node(0).Record, filter.AllRows().Node(6).Record);
    // A new build drops the old rows: what was shown stays alive while held.
    filter.SetRows(cMessageTree());
    EXPECT_EQ(shown.Headers().Subject(shown.Node(0).Record), "for sale");
}

}  // namespace
