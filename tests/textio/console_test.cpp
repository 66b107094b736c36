#include <gtest/gtest.h>

#include "textio/console.h"
#include "textio/writer.h"

namespace {

std::string shown(const Layout& layout, ConsoleState& state, std::span<const Value> values = {})
{
    return consoleText(layOut(layout, values), state);
}

TEST(ConsoleRule, HoldsBackTheLastLineBreakOfEachWrite)
{
    ConsoleState state;
    // The control position is not shown; at the start the cursor is at the
    // start of a line, so a carriage return begins the first line.
    EXPECT_EQ(shown({skip(5), text("Name of input file?  -->  ")}, state), "\r    Name of input file?  -->  ");
    EXPECT_TRUE(state.lineOpen);
    EXPECT_EQ(shown({skip(5), text("Name of output file? -->  ")}, state), "\n    Name of output file? -->  ");
    // A leading newline: the held break, then the empty line itself.
    EXPECT_EQ(shown({newline(), skip(5), text("Coefficient")}, state), "\n\n\r    Coefficient");
    EXPECT_EQ(closeLine(state), "\n");
    EXPECT_FALSE(state.lineOpen);
    EXPECT_EQ(closeLine(state), "");
}

TEST(ConsoleRule, LinesEndedInsideAWriteGetTheirBreakAtOnce)
{
    ConsoleState state;
    EXPECT_EQ(shown({skip(1), text("a"), newline(), skip(1), text("b")}, state), "\ra\n\rb");
    EXPECT_TRUE(state.lineOpen);
    const Layout values{text("#"), intField(2)};
    ValueList two{Value(1), Value(2)};
    EXPECT_EQ(shown(values, state, two), "\n 1\n\r 2");
    // The one-line singular message starts with its blank control position.
    EXPECT_EQ(shown({skip(1), text("matrix singulaer!")}, state), "\nmatrix singulaer!");
}

}  // namespace
