// The program's whole run against the library call on the same matrix: the
// same bits, summary and status; and the checks of matrices handed in
// memory, which must agree with the reader's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vcbend/in_memory.h"
#include "vcbend/input/matrix_reader.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/program.h"
#include "vcbend/summary.h"

namespace vcbend {
namespace {

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunCase {
    std::vector<std::string> options;
    ArgumentSettings settings;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    for (const std::string& o : c.options)
        *os << o << ' ';
}

class ProgramAndLibrary : public testing::TestWithParam<RunCase> {};

TEST_P(ProgramAndLibrary, GiveTheSameBitsSummaryAndStatus)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vcbend-in-memory-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                          "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    const std::string input = std::string(EXAMPLES_DIR) + "/dairy.csv";
    const std::string output = (folder / "out.csv").string();
    const std::string summary = (folder / "summary.json").string();
    std::vector<std::string> args = {"vcbend", input, "-o", output, "--summary", summary};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    const int status = runProgram(static_cast<int>(argv.size()), argv.data());

    const NamedMatrix m = readMatrix(slurp(input), input);
    MemoryRequest request;
    ASSERT_FALSE(checkArguments(GetParam().settings, ArgumentNames{}, request));
    const MemoryRun run = bendInMemory(m, request);
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(matrixCsv(run.matrix, m.names), slurp(output));
    EXPECT_EQ(summaryJson(run.summary, m.names), slurp(summary));
    std::filesystem::remove_all(folder);
}

ArgumentSettings with(const std::string& method, const std::string& on = "correlation",
                      std::optional<double> minimum = std::nullopt)
{
    ArgumentSettings a;
    a.method = method;
    a.on = on;
    a.minEigenvalue = minimum;
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Dairy, ProgramAndLibrary,
    testing::Values(RunCase{{}, with("")}, RunCase{{"--method", "clip"}, with("clip")},
                    RunCase{{"--method", "clip", "--on", "covariance"}, with("clip", "covariance")},
                    RunCase{{"--method", "weighted"}, with("weighted")},
                    RunCase{{"--method", "nearest"}, with("nearest")},
                    RunCase{{"--min-eigenvalue", "2", "--method", "clip"}, with("clip", "correlation", 2.0)}));

NamedMatrix checked(const std::vector<double>& values, long n, std::optional<std::string>& problem,
                    std::vector<std::string> rows = {}, std::vector<std::string> columns = {})
{
    NamedMatrix m;
    problem = checkedMatrix(values.data(), n, n, 1, n, rows, columns, nullptr, "the matrix", m);
    return m;
}

TEST(CheckedMatrix, TakesTheLowerTriangleWithinTheReadersTolerance)
{
    std::optional<std::string> problem;
    // Column-major: (2, 1) is 0.5 + 1e-10, (1, 2) is 0.5.
    const NamedMatrix m = checked({1, 0.5 + 1e-10, 0.5, 1}, 2, problem);
    ASSERT_FALSE(problem);
    EXPECT_EQ(m.values(0, 1), 0.5 + 1e-10);
    EXPECT_EQ(m.values(1, 0), 0.5 + 1e-10);
    // Row-major strides read the same matrix transposed.
    const std::vector<double> rowMajor = {1, 0.5, 0.5 + 1e-10, 1};
    NamedMatrix t;
    ASSERT_FALSE(checkedMatrix(rowMajor.data(), 2, 2, 2, 1, {}, {}, nullptr, "the matrix", t));
    EXPECT_EQ(t.values, m.values);
}

TEST(CheckedMatrix, RefusesWhatTheReaderRefuses)
{
    // The same matrix as a file gives the reader's message after the line,
    // each pair judged on its own scale (a milk variance in grams hides no
    // typo between fat and protein, nor a huge first variance a sign).
    const struct {
        const char* file;
        long n;
        std::vector<double> columnMajor;
        std::vector<std::string> names;
    } asymmetric[] = {
        {",a,b\na,1,0.5\nb,0.6,1\n", 2, {1, 0.6, 0.5, 1}, {"a", "b"}},
        {",milk,fat,protein\nmilk,4.225e11,4290000,11115000\nfat,4290000,484,356.4\nprotein,11115000,35.64,324\n",
         3,
         {4.225e11, 4290000, 11115000, 4290000, 484, 35.64, 11115000, 356.4, 324},
         {"milk", "fat", "protein"}},
        {"1e16,0,0\n0,1,0.9\n0,-0.9,1\n", 3, {1e16, 0, 0, 0, 1, -0.9, 0, 0.9, 1}, {}},
    };
    std::optional<std::string> problem;
    for (const auto& a : asymmetric) {
        std::string readerMessage;
        try {
            readMatrix(a.file, "m.csv");
        } catch (const InputError& e) {
            readerMessage = e.what();
        }
        checked(a.columnMajor, a.n, problem, a.names, a.names);
        ASSERT_TRUE(problem) << a.file;
        EXPECT_EQ(readerMessage, "'m.csv', line " + std::to_string(a.n + (a.names.empty() ? 0 : 1)) + ": " + *problem);
    }

    const struct {
        std::vector<double> values;
        std::vector<std::string> rows, columns;
        const char* message;
    } cases[] = {
        {{1, NAN, NAN, 1}, {}, {}, "the matrix: the value (2, 1) is not a number (a not-a-number); every value must be finite"},
        {{1, 0, 0, INFINITY}, {}, {}, "the matrix: the value (2, 2) is an infinity; every value must be finite"},
        {{1, 0, 0, 1}, {"a", "a"}, {}, "the matrix: the name 'a' is given to traits 1 and 2"},
        {{1, 0, 0, 1}, {"a", ""}, {}, "the matrix: trait 2 has an empty name; every trait needs a name"},
        {{1, 0, 0, 1}, {"a", "b\n"}, {}, "the matrix: the name 'b\\x0a' of trait 2 holds a control character"},
        {{1, 0, 0, 1}, {"x", "b"}, {"a", "b"},
         "the matrix: row 1 is named 'x' but column 1 'a'; the rows and the columns must name the traits alike"},
    };
    for (const auto& c : cases) {
        checked(c.values, 2, problem, c.rows, c.columns);
        ASSERT_TRUE(problem) << c.message;
        EXPECT_EQ(*problem, c.message);
    }
    // Row numbers R or pandas made up give way to the column names.
    for (const std::vector<std::string>& madeUp : {std::vector<std::string>{"1", "2"}, {"0", "1"}}) {
        const NamedMatrix m = checked({1, 0, 0, 1}, 2, problem, madeUp, {"a", "b"});
        ASSERT_FALSE(problem);
        EXPECT_EQ(m.names, (std::vector<std::string>{"a", "b"}));
    }
    NamedMatrix m;
    const std::vector<double> six(6, 1.0);
    EXPECT_EQ(checkedMatrix(six.data(), 2, 3, 1, 2, {}, {}, nullptr, "the matrix", m),
              "the matrix is not square: 2 rows and 3 columns");
}

// Each binding's user is pointed where their own indices point: R's from 1,
// the first found down the columns; numpy's from 0, along the rows.
TEST(CheckedMatrix, CountsPositionsAsTheBindingsLanguageDoes)
{
    const double nan = std::nan("");
    // Row-major (numpy's strides): not-a-numbers at [0, 2] and [1, 0].
    const std::vector<double> rowMajor = {1, 0, nan, nan, 1, 0, 0, 0, 1};
    const std::vector<double> asymmetric = {1, 0.5, 0, 0.6, 1, 0, 0, 0, 1};
    struct Case {
        const std::vector<double>* values;
        std::vector<std::string> names;
        Positions positions;
        std::string message;
    };
    const std::vector<Case> cases = {
        {&rowMajor, {}, Positions::FromOne, "the matrix: the value (2, 1) is not a number"},
        {&rowMajor, {}, Positions::FromZero, "the matrix: the value [0, 2] is not a number"},
        {&asymmetric, {}, Positions::FromOne, "the matrix is not symmetric: (2, 1) is 0.6 but (1, 2) is 0.5"},
        {&asymmetric, {}, Positions::FromZero, "the matrix is not symmetric: [1, 0] is 0.6 but [0, 1] is 0.5"},
        {&asymmetric, {"a", "", "c"}, Positions::FromZero, "the matrix: trait 1 has an empty name"},
        {&asymmetric, {"a", "c", "c"}, Positions::FromOne, "the matrix: the name 'c' is given to traits 2 and 3"},
        {&asymmetric, {"a", "c", "c"}, Positions::FromZero, "the matrix: the name 'c' is given to traits 1 and 2"},
    };
    for (const Case& c : cases) {
        NamedMatrix m;
        const std::optional<std::string> problem =
            checkedMatrix(c.values->data(), 3, 3, 3, 1, {}, c.names, nullptr, "the matrix", m, c.positions);
        ASSERT_TRUE(problem) << c.message;
        EXPECT_EQ(problem->substr(0, c.message.size()), c.message);
    }
}

}  // namespace
}  // namespace vcbend
