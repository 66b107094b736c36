// The CSV writer for vcbend's results, over the project's shortest
// round-trip decimals.
#include "vcbend/matrix_csv.h"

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

std::string matrixCsv(const Eigen::MatrixXd& m, const std::vector<std::string>& names)
{
    const bool named = !names.empty();
    std::string csv;
    // At most 24 characters a value and its comma: one allocation.
    csv.reserve(static_cast<std::size_t>(m.size()) * 25 + 64);
    if (named) {
        for (const std::string& name : names) {
            csv += ',';
            csv += csvField(name);
        }
        csv += '\n';
    }
    for (Eigen::Index i = 0; i < m.rows(); ++i) {
        if (named) {
            csv += csvField(names[static_cast<std::size_t>(i)]);
            csv += ',';
        }
        for (Eigen::Index j = 0; j < m.cols(); ++j) {
            if (j > 0)
                csv += ',';
            appendShortestDecimal(csv, m(i, j));
        }
        csv += '\n';
    }
    return csv;
}

}  // namespace vcbend
