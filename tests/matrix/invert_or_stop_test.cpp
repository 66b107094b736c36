#include <gtest/gtest.h>

#include "matrix/invert_or_stop.h"
#include "textio/run.h"

namespace {

TEST(InvertOrStop, ReturnsTheInverse)
{
    TraitMatrix a;
    a(1, 1) = 4.0;
    invertOrStop(a, 1, "matrix singulaer!");
    EXPECT_EQ(a(1, 1), 0.25);
}

TEST(InvertOrStopDeathTest, SingularMatrixEndsTheRunAsNotComputable)
{
    TraitMatrix a;
    a(1, 2) = 1.0;
    a(2, 1) = 1.0;
    EXPECT_EXIT(invertOrStop(a, 2, "matrix singulaer!"), testing::ExitedWithCode(ExitNotComputable),
                "Program Completed\nPress Enter to Continue.\n");
}

}  // namespace
