#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "matrix/trait_matrix.h"
#include "textio/csv.h"
#include "vcbend/input/matrix_reader.h"

namespace {

using vcbend::InputError;
using vcbend::NamedMatrix;
using vcbend::readMatrix;

// The message of the InputError that reading `text` throws; "" when it reads.
std::string errorOf(const std::string& text, const std::string& file = "m.csv")
{
    try {
        readMatrix(text, file);
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

Eigen::MatrixXd dairy()
{
    Eigen::MatrixXd m(3, 3);
    m << 4, 1.5, 0.5, 1.5, 2.25, 0.3, 0.5, 0.3, 1;
    return m;
}

const std::vector<std::string> dairyNames{"milk", "fat", "protein"};

// The same three traits in every layout the reader takes.
TEST(MatrixReader, EveryLayoutReadsTheSameMatrix)
{
    struct Case {
        const char* what;
        std::string text;
        bool named;
    };
    const Case cases[] = {
        {"commas, full, no names", "4,1.5,0.5\n1.5,2.25,0.3\n0.5,0.3,1\n", false},
        {"semicolons with decimal commas, empty corner",
         ";milk;fat;protein\nmilk;4;1,5;0,5\nfat;1,5;2,25;0,3\nprotein;0,5;0,3;1\n", true},
        {"semicolons with decimal points", "4;1.5;0.5\n1.5;2.25;0.3\n0.5;0.3;1\n", false},
        {"tabs, quoted names, no corner", "\"milk\"\t\"fat\"\t\"protein\"\n\"milk\"\t4\t1.5\t0.5\n"
                                          "\"fat\"\t1.5\t2.25\t0.3\n\"protein\"\t0.5\t0.3\t1\n", true},
        {"tabs with blanks for alignment", "4\t 1.5\t 0.5\n1.5\t 2.25\t 0.3\n0.5\t 0.3\t 1\n", false},
        {"blanks, lower triangle", "4\n1.5  2.25\n  0.5 0.3 1   \n", false},
        {"blanks, quoted names", "\"milk\" \"fat\" \"protein\"\n\"milk\" 4 1.5 0.5\n"
                                 "\"fat\" 1.5 2.25 0.3\n\"protein\" 0.5 0.3 1\n", true},
        {"write.csv with a byte-order mark and CR LF",
         "\xEF\xBB\xBF\"\",\"milk\",\"fat\",\"protein\"\r\n\"milk\",4,1.5,0.5\r\n\"fat\",1.5,2.25,0.3\r\n"
         "\"protein\",0.5,0.3,1\r\n", true},
        {"CR alone as line end, no final line end", "4,1.5,0.5\r1.5,2.25,0.3\r0.5,0.3,1", false},
        {"comments, blank lines, names and a lower triangle",
         "# dairy traits\n\nmilk, fat, protein\n   # genetic\n4\n1.5, 2.25\n\n0.5, 0.3, 1\n\n", true},
        {"lower triangle with names in the first column", "milk,4\nfat,1.5,2.25\nprotein,0.5,0.3,1\n", true},
        {"names in both places, named corner", "trait,milk,fat,protein\nmilk,4,1.5,0.5\nfat,1.5,2.25,0.3\n"
                                               "protein,0.5,0.3,1\n", true},
        {"a spreadsheet's lower triangle: empty cells and an empty row",
         ",milk,fat,protein\nmilk,4,,\nfat,1.5,2.25,\n,,,\nprotein,0.5,0.3,1\n", true},
        {"tabs, lower triangle with empty cells", "4\t\t\n1.5\t2.25\t\n0.5\t0.3\t1\n", false},
        {"write.csv of a data frame: row names 1 to n", "\"\",\"milk\",\"fat\",\"protein\"\n\"1\",4,1.5,0.5\n"
                                                      "\"2\",1.5,2.25,0.3\n\"3\",0.5,0.3,1\n", true},
        {"pandas' to_csv: an index 0 to n - 1", ",milk,fat,protein\n0,4,1.5,0.5\n1,1.5,2.25,0.3\n2,0.5,0.3,1\n", true},
        {"signs, exponents and leading points", "+4e0,15E-1,.5\n1.5,2.250,3e-1\n0.5,0.3,1.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedMatrix m;
        ASSERT_NO_THROW(m = readMatrix(c.text, "m.csv")) << errorOf(c.text);
        EXPECT_EQ(m.values, dairy());
        EXPECT_EQ(m.names, c.named ? dairyNames : std::vector<std::string>{});
    }
}

// A row or a column is of names only where the file says so: quoting
// makes no name, and names that are numbers need the shape to say so.
TEST(MatrixReader, NamesOnlyWhereTheFileSaysSo)
{
    struct Case {
        const char* what;
        std::string text;
        bool named;
    };
    const Case cases[] = {
        {"csv.QUOTE_ALL without names", "\"4\",\"1.5\",\"0.5\"\n\"1.5\",\"2.25\",\"0.3\"\n\"0.5\",\"0.3\",\"1\"\n", false},
        {"csv.QUOTE_ALL, a lower triangle", "\"4\"\n\"1.5\",\"2.25\"\n\"0.5\",\"0.3\",\"1\"\n", false},
        {"csv.QUOTE_ALL with pandas' index", "\"\",\"milk\",\"fat\",\"protein\"\n\"0\",\"4\",\"1.5\",\"0.5\"\n"
                                            "\"1\",\"1.5\",\"2.25\",\"0.3\"\n\"2\",\"0.5\",\"0.3\",\"1\"\n", true},
        {"names that are numbers in both places: one field fewer than each row below",
         "1,2,3\n1,4,1.5,0.5\n2,1.5,2.25,0.3\n3,0.5,0.3,1\n", false},
        {"a row of names one field shorter than the rows: R's row names 1 to n", "milk,fat,protein\n1,4,1.5,0.5\n"
                                                                                 "2,1.5,2.25,0.3\n3,0.5,0.3,1\n", true},
        {"names with points in a file of decimal commas",
         ";milk.kg;fat.pct;protein.pct\nmilk.kg;4;1,5;0,5\nfat.pct;1,5;2,25;0,3\nprotein.pct;0,5;0,3;1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedMatrix m;
        ASSERT_NO_THROW(m = readMatrix(c.text, "m.csv")) << errorOf(c.text);
        EXPECT_EQ(m.values, dairy());
        if (c.named) {
            EXPECT_EQ(m.names, dairyNames);
        }
    }
    EXPECT_EQ(readMatrix("1,2,3\n1,4,1.5,0.5\n2,1.5,2.25,0.3\n3,0.5,0.3,1\n", "m").names,
              (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(readMatrix(";milk.kg;fat.pct;protein.pct\nmilk.kg;4;1,5;0,5\nfat.pct;1,5;2,25;0,3\nprotein.pct;0,5;0,3;1\n",
                         "m").names,
              (std::vector<std::string>{"milk.kg", "fat.pct", "protein.pct"}));
    // Two traits as a lower triangle look like one named trait below a row
    // of one name: the numbers make it values.
    EXPECT_EQ(readMatrix("4\n1.5,2.25\n", "m").values, dairy().topLeftCorner(2, 2));
}

// A first row that holds numbers is values: a field in it that is not a
// plain number is refused, where it made the first row and column names
// of a smaller matrix. So is a name column that a number interrupts, and a
// second decimal mark.
TEST(MatrixReader, AFieldThatIsNoNumberInARowOfValuesIsRefused)
{
    struct Case {
        std::string text;
        std::string want;
    };
    const std::string rest = "\n1.5,2.25,0.3\n0.5,0.3,1\n";
    const std::string firstRow = " is not a number (the first row holds numbers, so it is a row of values: a row of "
                                 "names holds no number or starts with an empty field)";
    const Case cases[] = {
        {"\"422,500\",1.5,0.5" + rest, "'m.csv', line 1: '422,500' (field 1) is not a number; a thousands separator "
                                         "is not read"},
        {"4,.,0.5" + rest, "'m.csv', line 1: '.' (field 2)" + firstRow},
        {"4,(1.5),0.5" + rest, "'m.csv', line 1: '(1.5)' (field 2)" + firstRow},
        {"4,1.5,5D-1" + rest, "'m.csv', line 1: '5D-1' (field 3)" + firstRow},
        {"4,0x1.8p0,0.5" + rest, "'m.csv', line 1: '0x1.8p0' (field 2)" + firstRow},
        {"4,1.5E+,0.5" + rest, "'m.csv', line 1: '1.5E+' (field 2)" + firstRow},
        {"milk,4,1.5\n2,1.5,2.25\n", "'m.csv', line 1: 'milk' (field 1) is not a number; the first column is not one "
                                     "of names, as row 2 (line 2) begins with a number"},
        // Semicolons: one decimal mark a file.
        {"4;1,5\n1,5;422.500\n", "'m.csv', line 2: '422.500' (field 2) holds a decimal point, but line 1 holds a "
                                 "decimal comma in '1,5' (field 2); a file has one decimal mark, and a thousands "
                                 "separator is not read"},
        {"4;1.5\n1.5;2,25\n", "'m.csv', line 1: '1.5' (field 2) holds a decimal point, but line 2 holds a decimal "
                              "comma in '2,25' (field 2); a file has one decimal mark, and a thousands separator is "
                              "not read"},
        {"4;1,5\n1,5;1.234,5\n", "'m.csv', line 2: '1.234,5' (field 2) is not a number; a thousands separator is "
                                 "not read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.want) << c.text;
}

// Quoted names keep what is inside their quotes, commas and quotes too.
TEST(MatrixReader, QuotedNamesKeepTheirText)
{
    const NamedMatrix m = readMatrix("\"\",\"milk, kg\",\"fat \"\"%\"\"\"\n\"milk, kg\",2,1\n\"fat \"\"%\"\"\",1,3\n", "m");
    EXPECT_EQ(m.names, (std::vector<std::string>{"milk, kg", "fat \"%\""}));
    EXPECT_EQ(m.values(1, 0), 1.0);
}

// A single value is a matrix of one trait, whatever layout it is taken for.
TEST(MatrixReader, OneTrait)
{
    const struct {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"2.5\n", {}},
        {"milk\n2.5\n", {"milk"}},
        {"milk,2.5\n", {"milk"}},
        {",milk\nmilk,2.5\n", {"milk"}},
        {"\"milk\"\n\"milk\" 2.5\n", {"milk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NamedMatrix m = readMatrix(c.text, "m");
        ASSERT_EQ(m.values.rows(), 1);
        ASSERT_EQ(m.values.cols(), 1);
        EXPECT_EQ(m.values(0, 0), 2.5);
        EXPECT_EQ(m.names, c.names);
    }
}

// The exports of covtune and partune read back to the bit: subnormals,
// negative zeros and values of every magnitude.
TEST(MatrixReader, ExportsReadBackBitForBit)
{
    std::mt19937_64 bits(4711);
    const int n = 7;
    TraitMatrix t;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= i; ++j) {
            double v;
            do
                v = std::bit_cast<double>(bits());
            while (!std::isfinite(v));
            t(i, j) = t(j, i) = v;
        }
    }
    t(2, 1) = t(1, 2) = DBL_TRUE_MIN;
    t(3, 3) = -0.0;
    t(4, 4) = 1e6;
    const NamedMatrix m = readMatrix(matrixCsv(t, n), "export.csv");
    ASSERT_EQ(m.values.rows(), n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(m.values(i - 1, j - 1)), std::bit_cast<std::uint64_t>(t(i, j)))
                << i << "," << j;
}

// An export holding an infinity or a not-a-number is refused like any file.
TEST(MatrixReader, ExportWithInfinityOrNotANumberIsRefused)
{
    TraitMatrix t;
    t(1, 1) = 1;
    t(2, 2) = 1;
    t(2, 1) = t(1, 2) = std::numeric_limits<double>::infinity();
    EXPECT_EQ(errorOf(matrixCsv(t, 2)), "'m.csv', line 1: 'inf' (field 2) is an infinity; every value must be finite");
    t(2, 1) = t(1, 2) = 0;
    t(2, 2) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorOf(matrixCsv(t, 2)),
              "'m.csv', line 2: 'nan' (field 2) is not a number (a not-a-number); every value must be finite");
}

TEST(MatrixReader, BadInputNamesFileLineAndWhat)
{
    struct Case {
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"", "'m.csv': no data: the file is empty or holds only blank and comment lines"},
        {"\xEF\xBB\xBF\r\n  \n# nothing\n", "'m.csv': no data: the file is empty or holds only blank and comment lines"},
        {"milk,fat\n", "'m.csv': no data: the file holds a row of names but no values"},
        {"1,2\n2,x\n", "'m.csv', line 2: 'x' (field 2) is not a number"},
        {"a,b\n1,2\n2,1O\n", "'m.csv', line 3: '1O' (field 2) is not a number"},
        {"1,0,0\n\n0,,0\n0,0,1\n", "'m.csv', line 3: field 2 is empty"},
        {"a,b\n1,\"2\"\n2,\"one\"\n", "'m.csv', line 3: 'one' (field 2) is not a number"},
        {"1\n-Inf 2\n", "'m.csv', line 2: '-Inf' (field 1) is an infinity; every value must be finite"},
        {"1;NaN\nNaN;1\n", "'m.csv', line 1: 'NaN' (field 2) is not a number (a not-a-number); every value must be finite"},
        {"1\n1e999,2\n", "'m.csv', line 2: '1e999' (field 1) is beyond the range of double; every value must be finite"},
        {",a,b\na,1,NA\nb,NA,1\n", "'m.csv', line 2: 'NA' (field 3) is a missing value; every value must be given"},
        {"1\t0,5\n0,5\t1\n",
         "'m.csv', line 1: '0,5' (field 2) is not a number; a decimal comma is read only in files separated by semicolons"},
        {"a,b\n1,2\n2,1 0\n",
         "'m.csv', line 3: '1 0' (field 2) is not a number; the fields of this file are separated by commas"},
        {"1,2,3\n2,1,0,0\n3,0,1\n", "'m.csv', line 2: row 2 has 4 values; a full matrix of 3 traits has 3 in every row"},
        {"1,2,3\n1,0\n1\n", "'m.csv', line 2: row 2 has 2 values; a full matrix of 3 traits has 3 in every row (an upper "
                            "triangle is not read: give the lower triangle or the full matrix)"},
        {"1\n2,3\n4,5\n", "'m.csv', line 3: row 3 has 2 values; row 3 of a lower triangle has 3"},
        {"1,0\n0,1\n\n0,0\n", "'m.csv', line 4: row 3 is one row too many: the first row holds 2 values, and a full "
                              "matrix of 2 traits has 2 rows"},
        {"1,0,0\n0,1,0\n", "'m.csv', line 2: the file ends after row 2 of the matrix, on line 2; its first row, on "
                           "line 1, holds 3 values, so a full matrix of 3 traits has 3 rows"},
        {"a,b\n1,0.5\n", "'m.csv', line 2: the file ends after row 1 of the matrix, on line 2; its first row, on line 2, "
                         "holds 2 values, so a full matrix of 2 traits has 2 rows"},
        {"a\nb\n", "'m.csv', line 2: row 1 holds a name but no values"},
        {"a,b,c\n1,0\n0,1\n", "'m.csv', line 1: the row of names holds 3 names, but the matrix has 2 traits"},
        {"x,y,a,b\na,1,0\nb,0,1\n", "'m.csv', line 1: the row of names holds 4 names, but the matrix has 2 traits"},
        {",a,\na,1,0\nb,0,1\n",
         "'m.csv', line 1: the row of names holds 1 name after its corner cell, but the matrix has 2 traits"},
        {",a,,c\na,1,0,0\nb,0,1,0\nc,0,0,1\n",
         "'m.csv', line 1: field 3 of the row of names is empty; every trait needs a name"},
        {"a,1\n\"\",0,1\n", "'m.csv', line 2: row 2 has an empty name in field 1"},
        {",a,b\na,1,0\nc,0,1\n", "'m.csv', line 3: row 2 is named 'c' but column 2 'b'; the first row and the first "
                                 "column must name the traits alike"},
        {",a,b\n1,0\n0,1\n", "'m.csv', line 1: the row of names holds 3 names, but the matrix has 2 traits"},
        {",a,b\n2,1,0\n1,0,1\n", "'m.csv', line 2: row 1 is named '2' but column 1 'a'; the first row and the first "
                                 "column must name the traits alike"},
        {"\"milk\x1b[2J\",fat\n1,0\n0,1\n",
         "'m.csv', line 1: the name 'milk\\x1b[2J' in field 1 holds a control character"},
        {"milk\t1\n\"fat\tkg\"\t0\t1\n", "'m.csv', line 2: the name 'fat\\x09kg' of row 2 holds a control character"},
        {"a,b,a\n1\n0,1\n0,0,1\n", "'m.csv', line 1: the name 'a' is given to traits 1 and 3"},
        {"a,1\nb,0,1\na,0,0,1\n", "'m.csv', line 3: the name 'a' is given to traits 1 and 3"},
        {"\"a,b\n1,2\n", "'m.csv', line 1: the quote that opens field 1 is not closed on its line"},
        {"\"a\"b,c\n1,0\n0,1\n", "'m.csv', line 1: field 1 has text after its closing quote"},
        {"1,0\n0,\x1b[2J\n", "'m.csv', line 2: '\\x1b[2J' (field 2) is not a number"},
        {"1,0\n0," + std::string(60, '9') + "x\n",
         "'m.csv', line 2: '" + std::string(40, '9') + "'... (field 2) is not a number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.want) << c.text;
}

// The values are held in the matrix itself, made before the rows are read:
// a shape the file is too short to hold fails on its rows, as any other,
// without room asked for it first (a terabyte here).
TEST(MatrixReader, AShapeTheFileCannotHoldFailsOnItsRowsWithoutRoomForIt)
{
    std::string wide;
    for (int j = 0; j < 1000000; ++j)
        wide += j == 0 ? "1" : ",0";
    std::string tall;
    for (int i = 0; i < 1000000; ++i)
        tall += "0.5\n";
    EXPECT_EQ(errorOf(wide + "\n0,1\n"),
              "'m.csv', line 2: row 2 has 2 values; a full matrix of 1000000 traits has 1000000 in every row");
    EXPECT_EQ(errorOf(wide + "\n"), "'m.csv', line 1: the file ends after row 1 of the matrix, on line 1; its first "
                                    "row, on line 1, holds 1000000 values, so a full matrix of 1000000 traits has "
                                    "1000000 rows");
    EXPECT_EQ(errorOf(tall), "'m.csv', line 2: row 2 has 1 value; row 2 of a lower triangle has 2");
}

TEST(MatrixReader, ErrorCarriesItsLineAndNamesStandardInput)
{
    try {
        readMatrix("1,2\n2,x\n", "-");
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_STREQ(e.what(), "standard input, line 2: 'x' (field 2) is not a number");
    }
    try {
        readMatrix("", "dir/it's.csv");
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(std::string(e.what()).rfind("'dir/it's.csv': no data", 0), 0u) << e.what();
    }
}

// A full matrix may differ from its transpose by rounding, each pair by 1e-9
// of its own scale: the larger of its two values and of the root of the
// product of the two variances it joins. Beyond that the first pair in row
// order is named, with both traits and both values; within it the lower
// triangle is what is kept.
TEST(MatrixReader, SymmetryIsJudgedPairByPairOnEachPairsOwnScale)
{
    // Variances 1e6 and 1: the pair's scale is 1000, so it may differ by 1e-6.
    const NamedMatrix m = readMatrix("1e6,0.5000009\n0.5,1\n", "m");
    EXPECT_EQ(m.values(0, 1), 0.5);
    EXPECT_EQ(m.values(1, 0), 0.5);
    const std::string tail = ", 1e-9 of the larger of the two and of the root of the product of the two traits' "
                             "variances";
    const struct {
        const char* text;
        std::string error;
    } refused[] = {
        {"1e6,0.5000011\n0.5,1\n",
         "'m.csv', line 2: the matrix is not symmetric: (2, 1) is 0.5 but (1, 2) is 0.5000011 (traits 2 and 1); they "
         "may differ by at most 1.0000000000000002e-06" + tail},
        // Milk in grams beside fat and protein in kilograms: milk's variance
        // of 4.2e11 allows the fat-protein pair no more than its own 396 does
        // (a tenfold typo, 356.4 typed 35.64, is not rounding).
        {",milk,fat,protein\nmilk,4.225e11,4290000,11115000\nfat,4290000,484,356.4\n"
         "protein,11115000,35.64,324\n",
         "'m.csv', line 4: the matrix is not symmetric: (3, 2) is 35.64 but (2, 3) is 356.4 ('protein' and 'fat'); "
         "they may differ by at most 3.96e-07" + tail},
        // A huge first variance hides no sign flipped between traits 2 and 3.
        {"1e16,0,0\n0,1,0.9\n0,-0.9,1\n",
         "'m.csv', line 3: the matrix is not symmetric: (3, 2) is -0.9 but (2, 3) is 0.9 (traits 3 and 2); they may "
         "differ by at most 1e-09" + tail},
        // Two pairs off: (3, 1) comes before (3, 2), and after the pairs of row 2.
        {",milk,fat,protein\nmilk,4,1.5,0.6\nfat,1.5,2.25,0.4\nprotein,0.5,0.3,1\n",
         "'m.csv', line 4: the matrix is not symmetric: (3, 1) is 0.5 but (1, 3) is 0.6 ('protein' and 'milk'); "
         "they may differ by at most 2e-09" + tail},
        // Values near the top of the range: their difference overflows.
        {"1,1.7e308\n-1.7e308,1\n",
         "'m.csv', line 2: the matrix is not symmetric: (2, 1) is -1.7e+308 but (1, 2) is 1.7e+308 (traits 2 and "
         "1); they may differ by at most 1.7e+299" + tail},
        // Variances of 0 lend a pair no room: it is held to its own values.
        {"0,1e-300\n0,0\n",
         "'m.csv', line 2: the matrix is not symmetric: (2, 1) is 0 but (1, 2) is 1e-300 (traits 2 and 1); they may "
         "differ by at most 1e-309" + tail},
        // Negative variances (a half-sib estimate) have their size: 4 and 1 allow 2e-9.
        {"-4,1.000000003\n1,-1\n",
         "'m.csv', line 2: the matrix is not symmetric: (2, 1) is 1 but (1, 2) is 1.000000003 (traits 2 and 1); they "
         "may differ by at most 2e-09" + tail},
    };
    for (const auto& c : refused)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
    EXPECT_EQ(readMatrix("-4,1.0000000015\n1,-1\n", "m").values(0, 1), 1.0);
    EXPECT_EQ(readMatrix("0,0\n0,0\n", "m").values, Eigen::MatrixXd::Zero(2, 2));
}

std::string csvOf(const Eigen::MatrixXd& m)
{
    std::string text;
    for (Eigen::Index i = 0; i < m.rows(); ++i)
        for (Eigen::Index j = 0; j < m.cols(); ++j)
            text += shortestDecimal(m(i, j)) + (j + 1 < m.cols() ? "," : "\n");
    return text;
}

// The test does not depend on the units: trait 1 scaled by any power of two
// (its variance by the square, its covariances alike) leaves each pair
// inside or outside as it was, its own pairs and the others'.
TEST(MatrixReader, SymmetryIsTheSameInAnyUnits)
{
    for (int e = -500; e <= 500; e += 50) {
        const double c = std::ldexp(1.0, e);
        Eigen::MatrixXd v(3, 3);
        v << 4 * c * c, 0.3 * c, 0.2 * c, 0.3 * c, 1, 0.5, 0.2 * c, 0.5, 2;
        // (3, 2) joins the variances 1 and 2, so it may differ by 1.414e-9;
        // (2, 1) by 1e-9 of 2c.
        const struct {
            Eigen::Index i, j;
            double above;
            bool symmetric;
        } cases[] = {
            {1, 2, 0.5 + 1.3e-9, true},
            {1, 2, 0.5 + 1.5e-9, false},
            {0, 1, 0.3 * c + 0.5e-9 * c, true},
            {0, 1, 0.3 * c + 2.5e-9 * c, false},
        };
        for (const auto& k : cases) {
            Eigen::MatrixXd w = v;
            w(k.i, k.j) = k.above;
            EXPECT_EQ(errorOf(csvOf(w)).empty(), k.symmetric)
                << "trait 1 times 2^" << e << ", (" << k.j + 1 << ", " << k.i + 1 << ")";
        }
    }
}

std::string bigMatrix(int n, bool lower, char separator)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        const int last = lower ? i + 1 : n;
        for (int j = 0; j < last; ++j) {
            if (j > 0)
                text += separator;
            text += shortestDecimal(i == j ? n : 1.0 / (1 + i + j));
        }
        text += '\n';
    }
    return text;
}

// A thousand traits read as a full matrix and as a lower triangle.
TEST(MatrixReader, ThousandTraits)
{
    const int n = 1000;
    for (bool lower : {false, true}) {
        const NamedMatrix m = readMatrix(bigMatrix(n, lower, lower ? ' ' : ','), "big.csv");
        ASSERT_EQ(m.values.rows(), n);
        ASSERT_EQ(m.values.cols(), n);
        EXPECT_EQ(m.values(999, 999), 1000.0);
        EXPECT_EQ(m.values(0, 999), 1.0 / 1000);
        EXPECT_EQ(m.values(999, 0), 1.0 / 1000);
        EXPECT_EQ(m.values(517, 3), 1.0 / 521);
        EXPECT_TRUE(m.values == Eigen::MatrixXd(m.values.transpose()));
    }
}

}  // namespace
