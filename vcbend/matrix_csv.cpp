// The CSV writer for vcbend's results, over the project's shortest
// round-trip decimals: the header and each row made by one routine each,
// for the whole text and for the pieces alike.
#include "vcbend/matrix_csv.h"

#include <algorithm>

#include "textio/csv.h"

namespace vcbend {

std::string csvField(const std::string& name)
{
    const bool plain = name.find_first_of(",\";\r\n\t") == std::string::npos && !name.empty() &&
                       name.front() != ' ' && name.back() != ' ' && name.front() != '#';
    if (plain)
        return name;
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

// At most 24 characters a value and its comma.
constexpr std::size_t LongestValue = 25;

void appendHeader(std::string& text, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    for (const std::string& name : names) {
        text += ',';
        text += csvField(name);
    }
    text += '\n';
}

void appendRow(std::string& text, const Eigen::MatrixXd& m, const std::vector<std::string>& names, Eigen::Index i)
{
    if (!names.empty()) {
        text += csvField(names[static_cast<std::size_t>(i)]);
        text += ',';
    }
    for (Eigen::Index j = 0; j < m.cols(); ++j) {
        if (j > 0)
            text += ',';
        appendShortestDecimal(text, m(i, j));
    }
    text += '\n';
}

}  // namespace

std::size_t longestMatrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names)
{
    // A name quoted doubles at most, and gains its quotes and a comma; it
    // stands twice, in the header and before its row.
    std::size_t text = static_cast<std::size_t>(m.size()) * LongestValue + static_cast<std::size_t>(m.rows()) + 1;
    for (const std::string& name : names)
        text += 2 * (2 * name.size() + 3);
    return text;
}

bool writeMatrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names, const CsvSink& sink,
                    std::size_t pieceBytes)
{
    std::string piece;
    if (!names.empty()) {
        appendHeader(piece, names);
        if (!sink(piece))
            return false;
        piece.clear();
    }
    // Room for a piece and one row more: no allocation after the first.
    const std::size_t whole = static_cast<std::size_t>(m.size()) * LongestValue;
    piece.reserve(std::min(pieceBytes, whole) + static_cast<std::size_t>(m.cols()) * LongestValue + 64);
    for (Eigen::Index i = 0; i < m.rows(); ++i) {
        appendRow(piece, m, names, i);
        if (piece.size() >= pieceBytes || i + 1 == m.rows()) {
            if (!sink(piece))
                return false;
            piece.clear();
        }
    }
    return true;
}

std::string matrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names)
{
    std::string csv;
    // One allocation for the whole text.
    csv.reserve(static_cast<std::size_t>(m.size()) * LongestValue + 64);
    appendHeader(csv, names);
    for (Eigen::Index i = 0; i < m.rows(); ++i)
        appendRow(csv, m, names, i);
    return csv;
}

}  // namespace vcbend
