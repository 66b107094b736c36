// The longest line a file may hold, to the byte: a line end of a carriage
// return and a line feed after the longest line is still its end, one byte
// more is refused with the number of the line, and nothing is read on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textio/file_lines.h"

namespace {

struct LimitCase {
    const char* name;
    std::size_t length;  // of the second line's text
    const char* end;  // what follows it
    bool read;  // the second line is read whole
};

const LimitCase limitCases[] = {
    {"longest line, LF", FileLines::LongestLine, "\n", true},
    {"longest line, CR LF", FileLines::LongestLine, "\r\n", true},
    {"longest line at the end of the file", FileLines::LongestLine, "", true},
    {"one byte more", FileLines::LongestLine + 1, "\n", false},
    {"a carriage return that does not end the line", FileLines::LongestLine, "\rx\n", false},
};

TEST(FileLines, LongestLine)
{
    for (const LimitCase& lc : limitCases) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        const std::string text(lc.length, 'x');
        std::fputs("first\n", f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fputs(lc.end, f);
        const bool third = lc.read && *lc.end != '\0';
        std::fputs(third ? "third\n" : "", f);
        std::rewind(f);

        FileLines lines;
        lines.attach(f);
        std::string line;
        ASSERT_TRUE(lines.nextLine(line)) << lc.name;
        EXPECT_EQ(line, "first") << lc.name;
        EXPECT_EQ(lines.nextLine(line), lc.read) << lc.name;
        if (lc.read) {
            EXPECT_EQ(line.size(), lc.length) << lc.name;
            EXPECT_EQ(lines.nextLine(line), third) << lc.name;
            EXPECT_EQ(line, third ? "third" : "") << lc.name;
            EXPECT_FALSE(lines.failed()) << lc.name;
        } else {
            EXPECT_TRUE(lines.failed()) << lc.name;
            EXPECT_TRUE(lines.tooLong()) << lc.name;
            EXPECT_EQ(lines.lineNumber(), 1) << lc.name;  // the long line is line 2
            EXPECT_FALSE(lines.nextLine(line)) << lc.name;
        }
        std::fclose(f);
    }
}

}  // namespace
