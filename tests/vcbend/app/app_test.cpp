// The command line, the summary's figures and the CSV of the result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/vcbend/seeded_matrices.h"
#include "vcbend/bend.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/method_table.h"
#include "vcbend/options.h"
#include "vcbend/summary.h"

namespace vcbend {
namespace {

CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "vcbend");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, SettingsAndDefaults)
{
    const CommandLine plain = parse({"m.csv"});
    ASSERT_EQ(plain.request, Request::Run);
    EXPECT_EQ(plain.options.matrix, "m.csv");
    EXPECT_EQ(plain.options.output, "-");
    EXPECT_EQ(plain.options.method, "nearest");
    EXPECT_EQ(plain.options.reference, "diagonal");
    EXPECT_TRUE(plain.options.onCorrelation);
    EXPECT_FALSE(plain.options.minEigenvalue.has_value());

    const CommandLine all = parse({"-", "-o", "out.csv", "--method=clip", "--on", "covariance", "--min-eigenvalue",
                                   "0.5", "--summary", "s.json", "--legacy"});
    ASSERT_EQ(all.request, Request::Run) << all.error;
    EXPECT_EQ(all.options.matrix, "-");
    EXPECT_EQ(all.options.output, "out.csv");
    EXPECT_EQ(all.options.method, "clip");
    EXPECT_FALSE(all.options.onCorrelation);
    EXPECT_EQ(*all.options.minEigenvalue, 0.5);
    EXPECT_EQ(all.options.summary, "s.json");
    EXPECT_TRUE(all.options.legacy);
    const CommandLine towards = parse({"m.csv", "--method", "reference", "--reference", "r.csv"});
    ASSERT_EQ(towards.request, Request::Run) << towards.error;
    EXPECT_EQ(towards.options.reference, "r.csv");

    EXPECT_EQ(plain.options.weights, "");
    EXPECT_FALSE(plain.options.weightsArePrecisions);
    EXPECT_EQ(plain.options.maxIterations, DefaultMaxIterations);
    EXPECT_EQ(plain.options.tolerance, DefaultTolerance);
    EXPECT_EQ(plain.options.threads, 1);
    EXPECT_FALSE(plain.options.quiet);
    const CommandLine threaded = parse({"m.csv", "--threads", "8", "--quiet"});
    ASSERT_EQ(threaded.request, Request::Run) << threaded.error;
    EXPECT_EQ(threaded.options.threads, 8);
    EXPECT_TRUE(threaded.options.quiet);
    const CommandLine weighted = parse({"m.csv", "--method", "weighted", "--weights", "w.csv", "--weights-are",
                                        "precision", "--max-iterations", "7"});
    ASSERT_EQ(weighted.request, Request::Run) << weighted.error;
    EXPECT_EQ(weighted.options.weights, "w.csv");
    EXPECT_TRUE(weighted.options.weightsArePrecisions);
    EXPECT_EQ(weighted.options.maxIterations, 7);
    EXPECT_FALSE(weighted.options.accelerate);
    const CommandLine accelerated = parse({"m.csv", "--method", "weighted", "--accelerate"});
    ASSERT_EQ(accelerated.request, Request::Run) << accelerated.error;
    EXPECT_TRUE(accelerated.options.accelerate);
    const CommandLine nearest = parse({"m.csv", "--method", "nearest", "--tolerance", "1e-8"});
    ASSERT_EQ(nearest.request, Request::Run) << nearest.error;
    EXPECT_EQ(nearest.options.tolerance, 1e-8);

    EXPECT_EQ(parse({"--help"}).request, Request::Help);
    EXPECT_EQ(parse({"m.csv", "--version"}).request, Request::Version);
}

TEST(CommandLine, Refusals)
{
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no input matrix named"},
        {{"m.csv", "--bogus"}, "unknown option '--bogus'"},
        {{"m.csv", "n.csv"}, "'n.csv' is a second"},
        {{"m.csv", "--method", "magic"}, "unknown method 'magic'; the methods are nearest, reference, clip, weighted"},
        {{"m.csv", "--on", "variance"}, "--on takes correlation or covariance"},
        {{"m.csv", "--min-eigenvalue", "abc"}, "--min-eigenvalue"},
        // A positive definite result needs a required value above 0.
        {{"m.csv", "--min-eigenvalue", "inf"}, "--min-eigenvalue must be a finite number above 0"},
        {{"m.csv", "--min-eigenvalue", "nan"}, "must be a finite number above 0, as a positive definite matrix"},
        {{"m.csv", "--min-eigenvalue", "0"}, "must be a finite number above 0, as a positive definite matrix"},
        {{"m.csv", "--min-eigenvalue", "-0"}, "every eigenvalue above 0, not '-0'"},
        {{"m.csv", "--min-eigenvalue", "-0.5"}, "every eigenvalue above 0, not '-0.5'"},
        {{"m.csv", "--min-eigenvalue", "-1", "--on", "covariance"}, "must be a finite number above 0"},
        {{"m.csv", "--min-eigenvalue", "-inf"}, "must be a finite number above 0"},
        {{"m.csv", "-o"}, "--output"},
        {{"m.csv", "-o", "a", "-o", "b"}, "--output"},
        {{"m.csv", "--summary", "-"}, "cannot both go to standard output"},
        {{"m.csv", "--weights", "w.csv"}, "--weights and --weights-are are for --method weighted"},
        {{"m.csv", "--method", "nearest", "--weights-are", "count", "--weights", "w"}, "are for --method weighted"},
        // The options of one method are refused by the others, whatever
        // their value, as --weights is: a reference file is never read
        // by a method that does not bend towards it.
        {{"m.csv", "--method", "clip", "--reference", "missing.csv"}, "--reference is for --method reference"},
        {{"m.csv", "--method", "nearest", "--reference", "identity"}, "--reference is for --method reference"},
        {{"m.csv", "--method", "weighted", "--reference", "diagonal"}, "--reference is for --method reference"},
        {{"m.csv", "--method", "reference", "--max-iterations", "5"}, "--max-iterations is for --method nearest and weighted"},
        {{"m.csv", "--method", "clip", "--tolerance", "1e-9"}, "--tolerance is for --method nearest"},
        {{"m.csv", "--method", "weighted", "--weights-are", "count"}, "--weights-are requires --weights"},
        {{"m.csv", "--method", "weighted", "--weights", ""}, "an empty weights file name"},
        {{"m.csv", "--method", "weighted", "--weights", "w", "--weights-are", "se"}, "takes count or precision"},
        {{"m.csv", "--method", "clip", "--max-iterations", "5"}, "--max-iterations is for --method nearest and weighted"},
        {{"m.csv", "--method", "nearest", "--max-iterations", "-1"}, "--max-iterations must be 0 or more"},
        {{"m.csv", "--method", "nearest", "--max-iterations", "1.5"}, "--max-iterations"},
        {{"m.csv", "--method", "weighted", "--tolerance", "1e-9"}, "--tolerance is for --method nearest"},
        {{"m.csv", "--method", "nearest", "--tolerance", "0"}, "--tolerance must be a finite number above 0"},
        {{"m.csv", "--method", "nearest", "--tolerance", "nan"}, "--tolerance must be a finite number above 0"},
        {{"m.csv", "--threads", "0"}, "--threads must be 1 or more"},
        {{"m.csv", "--accelerate"}, "--accelerate is for --method weighted"},
        {{"m.csv", "--threads", "two"}, "--threads"},
    };
    for (const Case& c : cases) {
        const CommandLine r = parse(c.args);
        EXPECT_EQ(r.request, Request::UsageError) << c.says;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("see 'vcbend --help'"), std::string::npos) << r.error;
    }
}

TEST(Summary, FiguresAgreeWithADirectComputation)
{
    std::mt19937_64 rng(3);
    const Eigen::MatrixXd before = testing::estimatedVc(9, 0.4, rng);
    Eigen::MatrixXd after = before;
    // Change one variance by 30 % and bend one correlation by hand.
    after(2, 2) *= 1.3;
    after(7, 4) = after(4, 7) = before(7, 4) * 0.5;
    Summary s;
    measureChanges(before, after, s);
    const Eigen::ArrayXd relative = ((after.diagonal() - before.diagonal()).array() / before.diagonal().array()).abs();
    Eigen::Index trait;
    EXPECT_DOUBLE_EQ(s.varianceChange, relative.maxCoeff(&trait));
    EXPECT_EQ(s.varianceTrait, trait);
    auto correlations = [](const Eigen::MatrixXd& m) {
        const Eigen::VectorXd inv = m.diagonal().array().rsqrt();
        return Eigen::MatrixXd(inv.asDiagonal() * m * inv.asDiagonal());
    };
    Eigen::MatrixXd change = (correlations(after) - correlations(before)).cwiseAbs();
    change.diagonal().setZero();
    Eigen::Index row, column;
    const double largest = change.maxCoeff(&row, &column);
    EXPECT_NEAR(s.correlationChange, largest, 1e-15);
    EXPECT_EQ(std::min(row, column), s.correlationRow);
    EXPECT_EQ(std::max(row, column), s.correlationColumn);
}

TEST(Summary, JsonNamesTheTraitsAndWritesNullForWhatIsNotDefined)
{
    Summary s;
    s.method = "clip";
    s.scale = "covariance";
    s.n = 1;
    s.required = 0.5;
    s.iterations = 1;
    s.smallestBefore = -2;
    s.smallestAfter = 0.5;
    const Eigen::MatrixXd before = Eigen::MatrixXd::Constant(1, 1, 0.0);
    const Eigen::MatrixXd after = Eigen::MatrixXd::Constant(1, 1, 0.5);
    measureChanges(before, after, s);
    EXPECT_EQ(summaryJson(s, {"a \"b\""}),
              "{\"method\": \"clip\", \"scale\": \"covariance\", \"reference\": null, \"n\": 1, \"required\": 0.5, "
              "\"reached\": false, \"factor\": null, \"iterations\": 1, \"converged\": null, \"distance\": null, "
              "\"smallest_eigenvalue_before\": -2, "
              "\"smallest_eigenvalue_after\": 0.5, \"proven_smallest_eigenvalue\": null, "
              "\"largest_variance_change\": {\"relative\": null, \"trait\": "
              "\"a \\\"b\\\"\"}, \"largest_correlation_change\": null}\n");
    EXPECT_EQ(summaryText(s, {}),
              "method clip, on the covariance scale, 1 trait: 1 iteration\n"
              "smallest eigenvalue -2 before, 0.5 after, not proved (required 0.5)\n"
              "largest relative change of a variance inf (trait 1)\n");
    s.provenSmallest = 0.25;
    EXPECT_NE(summaryJson(s, {}).find("\"proven_smallest_eigenvalue\": 0.25, "), std::string::npos);
    EXPECT_NE(summaryText(s, {}).find("0.5 after, proved at least 0.25 (required 0.5)"), std::string::npos);
}

TEST(Summary, IterativeMethodsSayWhetherTheyConvergedAndHowFarTheyMoved)
{
    Summary s;
    s.method = "nearest";
    s.scale = "correlation";
    s.n = 2;
    s.required = 1e-4;
    s.reached = true;
    s.iterations = 3;
    s.converged = true;
    s.distance = 0.25;
    const Eigen::MatrixXd before = (Eigen::MatrixXd(2, 2) << 1, 1.5, 1.5, 1).finished();
    const Eigen::MatrixXd after = (Eigen::MatrixXd(2, 2) << 1, 0.75, 0.75, 1).finished();
    measureChanges(before, after, s);
    const std::string json = summaryJson(s, {});
    EXPECT_NE(json.find("\"iterations\": 3, \"converged\": true, \"distance\": 0.25, "), std::string::npos) << json;
    EXPECT_EQ(summaryText(s, {}).substr(0, 82),
              "method nearest, on the correlation scale, 2 traits: 3 iterations, converged, dista");
    s.converged = false;
    EXPECT_NE(summaryJson(s, {}).find("\"converged\": false"), std::string::npos);
    EXPECT_NE(summaryText(s, {}).find("3 iterations, not converged, distance 0.25\n"), std::string::npos);
}

TEST(MatrixCsv, NamesAsHeaderAndFirstColumnQuotedWhereNeeded)
{
    Eigen::MatrixXd m(2, 2);
    m << 0.1, -2e-300, -2e-300, 1.0 / 3;
    EXPECT_EQ(matrixCsv(m, {}), "0.1,-2e-300\n-2e-300,0.3333333333333333\n");
    EXPECT_EQ(matrixCsv(m, {"milk", "fat, %"}),
              ",milk,\"fat, %\"\nmilk,0.1,-2e-300\n\"fat, %\",-2e-300,0.3333333333333333\n");
    struct Case {
        const char* name;
        const char* field;
    };
    for (const Case& c : {Case{"plain", "plain"}, Case{"say \"hi\"", "\"say \"\"hi\"\"\""}, Case{" lead", "\" lead\""},
                          Case{"semi;colon", "\"semi;colon\""}, Case{"#hash", "\"#hash\""}, Case{"", "\"\""},
                          Case{"tab\there", "\"tab\there\""}})
        EXPECT_EQ(csvField(c.name), c.field) << c.name;
}

// The program writes the result in pieces of whole rows: joined, they are
// the whole text byte for byte, names and header included, and a sink that
// fails stops the writing there.
TEST(MatrixCsv, PiecesOfWholeRowsJoinToTheWholeText)
{
    const Eigen::Index n = 40;
    Eigen::MatrixXd m(n, n);
    std::vector<std::string> names;
    for (Eigen::Index i = 0; i < n; ++i) {
        // Every third name quoted, with a quote and a comma in it.
        std::string name = i % 3 == 0 ? "trait \"" : "t";
        name += std::to_string(i);
        if (i % 3 == 0)
            name += "\", kg";
        names.push_back(name);
        for (Eigen::Index j = 0; j < n; ++j)
            m(i, j) = 1.0 / static_cast<double>(1 + i + 3 * j) - (i == j ? 1e-300 : 0.0);
    }
    for (const std::vector<std::string>& rowNames : {std::vector<std::string>(), names}) {
        const std::string whole = matrixCsv(m, rowNames);
        for (std::size_t pieceBytes : {std::size_t(1), std::size_t(2000), CsvPieceBytes}) {
            std::vector<std::string> pieces;
            const bool written = writeMatrixCsv(
                m, rowNames,
                [&](std::string_view piece) {
                    pieces.emplace_back(piece);
                    return true;
                },
                pieceBytes);
            EXPECT_TRUE(written);
            std::string joined;
            for (const std::string& piece : pieces) {
                EXPECT_EQ(piece.back(), '\n') << "a piece ends within a row";
                joined += piece;
            }
            EXPECT_EQ(joined, whole) << pieceBytes;
            // Byte-sized pieces: the header alone, then one row a piece.
            if (pieceBytes == 1) {
                EXPECT_EQ(pieces.size(), static_cast<std::size_t>(n) + (rowNames.empty() ? 0 : 1));
            } else if (pieceBytes == CsvPieceBytes) {
                EXPECT_EQ(pieces.size(), rowNames.empty() ? 1u : 2u);
            } else {
                EXPECT_GT(pieces.size(), 5u);
            }
        }
        int calls = 0;
        const bool written = writeMatrixCsv(
            m, rowNames, [&](std::string_view) { return ++calls < 3; }, 2000);
        EXPECT_FALSE(written);
        EXPECT_EQ(calls, 3) << "the writing went on after a failure";
    }
}

bool sameBits(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b)
{
    return a.rows() == b.rows() && a.cols() == b.cols() &&
           std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0;
}

// A matrix lent to the bending is held folded while the method runs: the
// result and its figures are those of a matrix not lent, and the matrix
// comes back with every bit; one whose triangles differ in a bit is not
// folded, and comes back as it was too.
TEST(Bend, ALentMatrixGivesTheSameResultAndComesBackBitForBit)
{
    std::mt19937_64 rng(7);
    const Eigen::MatrixXd v = testing::estimatedVc(30, 0.5, rng);
    Eigen::MatrixXd apart = v;
    apart(4, 1) = std::nextafter(apart(4, 1), 1.0);
    const Eigen::MatrixXd& uneven = apart;
    for (const Eigen::MatrixXd* input : {&v, &uneven}) {
        for (const char* name : {"nearest", "clip", "reference", "weighted"}) {
            for (bool onCorrelation : {true, false}) {
                BendRequest request;
                request.method = findMethod(name);
                request.onCorrelation = onCorrelation;
                request.required = defaultRequired(*input, onCorrelation);
                const Bent kept = bend(*input, request);
                Eigen::MatrixXd lent = *input;
                const Bent folded = bend(lent, request);
                const std::string label = std::string(name) + (onCorrelation ? " correlation" : " covariance") +
                                          (input == &v ? "" : ", triangles apart");
                ASSERT_EQ(kept.outcome, Outcome::Reached) << label;
                EXPECT_EQ(folded.outcome, kept.outcome) << label;
                EXPECT_TRUE(sameBits(lent, *input)) << label;
                EXPECT_TRUE(sameBits(folded.matrix, kept.matrix)) << label;
                EXPECT_EQ(folded.smallestBefore, kept.smallestBefore) << label;
                EXPECT_EQ(folded.smallestAfter, kept.smallestAfter) << label;
                EXPECT_EQ(folded.provenSmallest, kept.provenSmallest) << label;
            }
        }
    }
}

TEST(Bend, CorrelationScaleKeepsEveryVarianceBitForBit)
{
    std::mt19937_64 rng(12);
    const Eigen::MatrixXd v = testing::estimatedVc(8, 0.5, rng);
    for (const char* name : {"reference", "clip"}) {
        BendRequest request;
        request.method = findMethod(name);
        request.required = 1e-3;
        const Bent b = bend(v, request);
        ASSERT_EQ(b.outcome, Outcome::Reached) << name;
        EXPECT_TRUE(b.matrix.diagonal() == v.diagonal()) << name;
        EXPECT_GE(b.smallestAfter, 1e-3) << name;
        EXPECT_LT(b.smallestBefore, 0) << name;
    }
    // No correlations without variances above 0.
    Eigen::MatrixXd zero = v;
    zero(3, 3) = 0;
    BendRequest request;
    request.method = findMethod("reference");
    const Bent refused = bend(zero, request);
    EXPECT_EQ(refused.outcome, Outcome::NotComputable);
    EXPECT_NE(refused.problem.find("trait 4"), std::string::npos);
}

// Each row of the method table says what its method gives: the note prints
// a factor only for a method whose row names one, and the summary counts
// its steps by the row's word, so a row that disagrees with its method
// would print a factor of 0 or call rounds what they are not.
TEST(MethodTable, EachRowSaysWhatItsMethodGives)
{
    std::mt19937_64 rng(30);
    const Eigen::MatrixXd v = testing::estimatedVc(6, 0.5, rng);
    for (const MethodEntry& m : methodTable()) {
        SCOPED_TRACE(m.name);
        BendRequest request;
        request.method = &m;
        request.required = 1e-3;
        const Bent b = bend(v, request);
        ASSERT_NE(b.outcome, Outcome::NotComputable) << b.problem;
        EXPECT_EQ(b.method.factor.has_value(), m.factorNote != nullptr);
        EXPECT_TRUE(b.method.iterations.has_value());
        EXPECT_TRUE(m.step != nullptr && *m.step != '\0');
        EXPECT_TRUE(m.help != nullptr && *m.help != '\0');
    }
    EXPECT_EQ(methodsWith(&MethodEntry::takesMaxIterations), "nearest and weighted");
    EXPECT_EQ(methodsWith(&MethodEntry::usesReference), "reference");
}

}  // namespace
}  // namespace vcbend
