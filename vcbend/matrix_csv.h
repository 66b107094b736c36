// The result as CSV: n lines of n values in the shortest round-trip form,
// separated by commas, each line ended by a line feed; with names, a header
// row (its first cell empty) and the names as the first column, as R's
// write.csv writes a matrix with row names, so R's read.csv(row.names = 1)
// and pandas' read_csv(index_col = 0) take it as it is.
//
// The text of a large matrix is two to three times the matrix itself, so
// the program takes it in pieces of whole rows (writeMatrixCsv) and never
// holds it whole; the bindings, which hand back a string, take it whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Core>

namespace vcbend {

// A name as one CSV field: between double quotes (a quote inside doubled)
// when it holds a comma, a quote, a line end or a semicolon, or starts or
// ends with a blank; else as it is.
std::string csvField(const std::string& name);

// `names` is empty or holds one name per row of m.
std::string matrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names);

// The most bytes matrixCsv can give for m and these names.
std::size_t longestMatrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names);

// Where the pieces go: false stops the writing (the sink keeps why).
using CsvSink = std::function<bool(std::string_view piece)>;

// About a megabyte of text a piece: few writes, and nothing beside the
// matrix worth counting.
constexpr std::size_t CsvPieceBytes = std::size_t(1) << 20;

// The same bytes as matrixCsv, handed to `sink` in pieces of whole lines
// (the header row on its own, then rows until a piece holds at least
// `pieceBytes`); false as soon as the sink says false.
bool writeMatrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names, const CsvSink& sink,
                    std::size_t pieceBytes = CsvPieceBytes);

}  // namespace vcbend
