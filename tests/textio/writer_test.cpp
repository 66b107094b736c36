#include <gtest/gtest.h>

#include "textio/writer.h"

namespace {

using Lines = std::vector<std::string>;

ValueList reals(int count, double v = 1.0) { return ValueList(count, Value(v)); }

TEST(LayoutWalk, EndsAtTheFirstFieldWithoutAValue)
{
    const Layout weightPrompt{skip(5), text("Weight for trait "), intField(2), text("?"), skip(8), text("      -->  ")};
    ValueList twelve{Value(12)};
    Lines lines = layOut(weightPrompt, twelve);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "     Weight for trait 12?              -->  ");
    EXPECT_EQ(lines[0].size(), 44u);

    // The n+1-th copy of the field comes before the newline: no empty line.
    const Layout row{repeat(80, fixed(12, 4)), newline()};
    Lines thirty = layOut(row, reals(30));
    ASSERT_EQ(thirty.size(), 1u);
    EXPECT_EQ(thirty[0].size(), 360u);
    Lines eighty = layOut(row, reals(80));
    ASSERT_EQ(eighty.size(), 2u);
    EXPECT_EQ(eighty[1], "");

    // The newline after the last field is reached: an empty line follows.
    const Layout cr{skip(1), text("Selected coefficient of relationship: "), fixed(5, 2), newline()};
    ValueList quarter{Value(0.25)};
    EXPECT_EQ(layOut(cr, quarter), (Lines{" Selected coefficient of relationship:  0.25", ""}));
}

TEST(LayoutWalk, ValuesThatOutlastTheLayoutStartItAgain)
{
    const Layout wide{repeat(20, fixed(14, 6))};
    Lines twentyFive = layOut(wide, reals(25, 0.5));
    ASSERT_EQ(twentyFive.size(), 2u);
    EXPECT_EQ(twentyFive[0].size(), 280u);
    std::string five;
    for (int k = 0; k < 5; ++k)
        five += "      0.500000";
    EXPECT_EQ(twentyFive[1], five);
    EXPECT_EQ(layOut(wide, reals(20)).size(), 1u);
    EXPECT_EQ(layOut(wide, {}), Lines{""});

    // Without a group the walk resumes at the first item, text included.
    const Layout labelled{text("v="), intField(2)};
    ValueList three{Value(1), Value(2), Value(3)};
    EXPECT_EQ(layOut(labelled, three), (Lines{"v= 1", "v= 2", "v= 3"}));

    // With groups it resumes at the last group of the outermost level, its
    // count afresh, and goes on to the end of the layout.
    const Layout grouped{text("A"), group(1, {intField(1)}), text("B"), group(2, {text("<"), intField(1), text(">")}),
                         text("C")};
    ValueList many{Value(1), Value(2), Value(3), Value(4), Value(5), Value(6)};
    EXPECT_EQ(layOut(grouped, many), (Lines{"A1B<2><3>C", "<4><5>C", "<6><"}));
}

TEST(LayoutWalk, LayoutsWithoutFieldsWriteAllTheirItems)
{
    EXPECT_EQ(layOut({newline(), skip(1), text("text")}, {}), (Lines{"", " text"}));
    EXPECT_EQ(layOut({newline(), newline(), skip(1), text("text")}, {}), (Lines{"", "", " text"}));
    EXPECT_EQ(layOut({skip(1), group(36, {text("=")})}, {}), Lines{" " + std::string(36, '=')});
    // A skip at the end of a line adds no blanks.
    EXPECT_EQ(layOut({text("x"), skip(4)}, {}), Lines{"x"});
    EXPECT_EQ(layOut({skip(3), text("x")}, {}), Lines{"   x"});
    // Values given to a layout without fields do not make the walk loop
    // without end: a pass that takes none of them is the last.
    EXPECT_EQ(layOut({text("t")}, reals(2)), (Lines{"t", "t"}));
}

TEST(LayoutWalk, NestedGroupsAndRepeatedFieldsExpandInOrder)
{
    const Layout nested{group(2, {text("["), group(2, {intField(2)}), text("]")})};
    ValueList four{Value(1), Value(2), Value(3), Value(4)};
    EXPECT_EQ(layOut(nested, four), (Lines{"[ 1 2][ 3 4]"}));
    ValueList two{Value(1), Value(2)};
    EXPECT_EQ(layOut(nested, two), (Lines{"[ 1 2]["}));
    const Layout titled{skip(1), chars(79), newline()};
    std::string title = std::string(79, 't') + ' ';
    ValueList t{Value(std::string_view(title))};
    Lines lines = layOut(titled, t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 80u);
}

}  // namespace
