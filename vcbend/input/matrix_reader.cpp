// How a matrix file is read (the rules the README and the manual page give):
//
// - Lines end in LF, CR LF or CR; a UTF-8 byte-order mark at the start is
//   dropped. Blank lines, lines whose first character other than a blank
//   is #, and rows of separators alone are skipped.
// - Separator: semicolons if any row has one outside double quotes, else
//   tabs, else commas, else runs of blanks. With semicolons a decimal comma
//   is read as a point (1,5 is 1.5), and a file has one decimal mark: once
//   a value holds a comma, a value holding a point is refused (422.500 is a
//   thousands separator there, not 422.5), and the other way round. Blanks
//   around a field are dropped, and so are empty fields at the end of a row
//   (a spreadsheet writes them for the empty cells of a lower triangle). A
//   field may be quoted ("milk, kg"), "" standing for a quote inside it; a
//   quoted number is a number ("0.9", as csv.QUOTE_ALL writes every field).
// - A number is an optional sign, digits with at most one decimal mark and
//   an optional exponent (e or E and a whole number): 5, -0.25, .5, 1e-05.
//   Not-a-numbers (nan), infinities (inf, -Inf), numbers beyond the range
//   of double and missing values (NA) are refused as values, but count as
//   numbers below.
// - Names only where the file says so. The first row is a row of names
//   when its first field is empty (a corner cell), when none of its fields
//   is a number, or when it has one field fewer than each of the rows
//   below, which are as many as its fields (names that are numbers, above
//   a full matrix with a column of names). Otherwise it is a row of values,
//   and a field in it that is not a number is refused, naming its line and
//   field. The rows below begin with a column of names when none of their
//   first fields is a number, or when the row of names says so: it starts
//   with an empty corner cell and is as long as the first row below it, or
//   it is one field shorter than that row. The row of names holds one name
//   per trait, after a corner cell when there is a name column and the row
//   is one longer than the matrix or starts empty. Names are not empty,
//   hold no control characters and are not repeated; given in both places
//   they must agree, but a name column of the numbers 1 to n or 0 to n - 1
//   (the row names R and pandas write for a table without its own) gives
//   way to the row of names.
// - Shape: the first row of values decides it. One value: a lower triangle,
//   row i holding i values, as many rows as traits. n values: a full matrix
//   of n rows, whose two triangles may differ pair by pair by 1e-9 of the
//   pair's own scale (symmetry.h); its lower triangle is used. A single
//   value is a matrix of one trait, full and lower triangle at once.
#include "vcbend/input/matrix_reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "textio/csv.h"
#include "textio/printable.h"
#include "vcbend/input/decimal_mark.h"
#include "vcbend/input/delimited_lines.h"
#include "vcbend/input/number_text.h"
#include "vcbend/input/symmetry.h"

namespace vcbend {

namespace {

std::string shownFile(const std::string& file) { return file == "-" ? "standard input" : quotedName(file); }

std::string errorText(const std::string& file, long line, const std::string& problem)
{
    std::string text = shownFile(file);
    if (line > 0)
        text += ", line " + std::to_string(line);
    return text + ": " + problem;
}

// A field as a diagnostic shows it: quoted, control bytes escaped, and
// cut after 40 characters, since a field may be as long as its line.
std::string shownField(std::string_view text)
{
    constexpr std::size_t Shown = 40;
    if (text.size() <= Shown)
        return quotedName(text);
    return quotedName(text.substr(0, Shown)) + "...";
}

std::string count(std::size_t k, const char* one, const char* many)
{
    return std::to_string(k) + " " + (k == 1 ? one : many);
}

// Names go into the summary on the terminal and into every output: a
// control character (a terminal escape, a tab) has no place in them.
bool hasControl(std::string_view name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

// A field that reads as a number of some kind, finite or not, quoted or
// not: it makes its row one of values and its column one of values. In a
// file separated by tabs a decimal comma counts too, to be refused as a
// value with the reason.
bool isNumberLike(const Field& f, Separator separator)
{
    if (looksNumeric(readNumber(f.text, separator == Separator::Semicolon)))
        return true;
    return separator == Separator::Tab && looksNumeric(readNumber(f.text, true));
}

// A file that fails here but reads as a legacy input file, with its
// second line a lone number of traits, is most likely one: the diagnostic
// says how to read it.
std::string legacyHint(std::string_view bytes, const std::string& file)
{
    const std::size_t firstEnd = bytes.find('\n');
    if (firstEnd == std::string_view::npos)
        return "";
    std::string_view second = bytes.substr(firstEnd + 1);
    second = second.substr(0, second.find('\n'));
    while (!second.empty() && (second.back() == '\r' || second.back() == ' ' || second.back() == '\t'))
        second.remove_suffix(1);
    while (!second.empty() && (second.front() == ' ' || second.front() == '\t'))
        second.remove_prefix(1);
    if (second.empty() || second.find_first_not_of("0123456789") != std::string_view::npos)
        return "";
    try {
        readLegacy(bytes, file);
    } catch (const InputError&) {
        return "";
    }
    return "; the file reads as a covtune or partune input file (a title line, the number of traits, lower "
           "triangles), which --legacy reads";
}

// The numbers 1 to n or 0 to n - 1, which R and pandas write as row names
// when a table has none of its own: the row of names holds the traits'.
bool automaticRowNames(const std::vector<std::string>& names)
{
    for (int from : {0, 1}) {
        bool all = true;
        for (std::size_t i = 0; i < names.size() && all; ++i)
            all = names[i] == std::to_string(i + static_cast<std::size_t>(from));
        if (all)
            return true;
    }
    return false;
}

class MatrixText {
public:
    MatrixText(std::string_view bytes, const std::string& file)
        : bytes(bytes), file(file), lines(dataLines(bytes)), size(bytes.size())
    {
        separator = findSeparator(lines);
        lines = withoutEmptyRows(std::move(lines), separator);
        decimalComma = separator == Separator::Semicolon;
    }

    NamedMatrix read();

private:
    [[noreturn]] void fail(long line, const std::string& problem) const { throw InputError(file, line, problem); }
    // A row of the wrong length or a value that is no number: what a legacy
    // input file read as a matrix file meets.
    [[noreturn]] void failInRows(long line, const std::string& problem) const
    {
        throw InputError(file, line, problem + legacyHint(bytes, file));
    }
    void split(const DataLine& line)
    {
        if (std::optional<std::string> problem = splitFields(line.text, separator, fields))
            fail(line.number, *problem);
    }
    bool firstRowIsNames();
    bool firstColumnIsNames();
    void readRow(std::size_t r, const DataLine& line);
    double value(const Field& f, std::size_t position, long line);
    // Why a field that looks like a number is none; empty when nothing says.
    std::string whyNotANumber(std::string_view text) const;
    std::vector<std::string> headerNames() const;
    void checkNames(const std::vector<std::string>& columnNames) const;
    Eigen::MatrixXd matrix(const std::vector<std::string>& traitNames);

    std::string_view bytes;
    const std::string& file;
    std::vector<DataLine> lines;
    std::size_t size;  // of the file, which bounds the number of values it can hold
    Separator separator;
    bool decimalComma;
    std::vector<Field> fields;

    bool header = false;
    std::vector<std::string> headerFields;  // the first row's texts
    std::size_t firstBody = 0;  // index in lines of the first row of values
    bool rowNames = false;
    // The column of names is so by its shape, not by its fields: its
    // fields may be numbers (R's and pandas' row names).
    bool rowNamesByShape = false;
    bool lower = false;
    DecimalMark mark;  // with decimal commas
    std::size_t n = 0;
    std::vector<std::string> names;  // from the first column
    // The values, held once, in the matrix that is the result: row i of
    // the file as column i (its first i + 1 elements for a lower
    // triangle), mirrored at the end. Only where the file can hold the
    // whole matrix; otherwise the rows are read only to find the fault.
    Eigen::MatrixXd values;
    bool storing = false;
};

NamedMatrix MatrixText::read()
{
    if (lines.empty())
        fail(0, "no data: the file is empty or holds only blank and comment lines");
    header = firstRowIsNames();
    if (header)
        firstBody = 1;
    const std::size_t rows = lines.size() - firstBody;
    if (rows == 0)
        fail(0, "no data: the file holds a row of names but no values");

    split(lines[firstBody]);
    rowNames = firstColumnIsNames();
    const std::size_t firstCount = fields.size() - (rowNames ? 1 : 0);
    if (firstCount == 0)
        fail(lines[firstBody].number, "row 1 holds a name but no values");
    lower = firstCount == 1;
    n = lower ? rows : firstCount;
    // Every value takes a byte at least, so a file of fewer bytes than the
    // matrix has values cannot hold it, nor can a full matrix with other
    // than n rows: either fails on a row or at the end, and makes no room
    // for a matrix first (a first row of a million commas would ask for
    // 8 TB).
    const double expected = lower ? 0.5 * static_cast<double>(n) * static_cast<double>(n + 1)
                                  : static_cast<double>(n) * static_cast<double>(n);
    storing = (lower || rows == n) && expected <= static_cast<double>(size);
    if (storing)
        values.resize(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));

    for (std::size_t r = 0; r < rows; ++r) {
        const DataLine& line = lines[firstBody + r];
        if (!lower && r == n)
            failInRows(line.number, "row " + std::to_string(r + 1) + " is one row too many: the first row holds " +
                                  count(n, "value", "values") + ", and a full matrix of " + std::to_string(n) +
                                  " traits has " + std::to_string(n) + " rows");
        if (r > 0)
            split(line);
        readRow(r, line);
    }
    if (!lower && rows < n)
        failInRows(lines.back().number, "the file ends after row " + std::to_string(rows) + " of the matrix, on line " +
                                      std::to_string(lines.back().number) + "; its first row, on line " +
                                      std::to_string(lines[firstBody].number) + ", holds " + count(n, "value", "values") +
                                      ", so a full matrix of " + std::to_string(n) + " traits has " + std::to_string(n) +
                                      " rows");

    NamedMatrix result;
    if (header) {
        result.names = headerNames();
        if (rowNames && !automaticRowNames(names))
            checkNames(result.names);
    } else if (rowNames) {
        result.names = names;
    }
    // Each name once: a name given twice could not tell its traits apart
    // in the output.
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < result.names.size(); ++i) {
        auto [at, isNew] = seen.emplace(result.names[i], i);
        if (!isNew)
            fail(header ? lines[0].number : lines[firstBody + i].number,
                 "the name " + shownField(result.names[i]) + " is given to traits " + std::to_string(at->second + 1) +
                     " and " + std::to_string(i + 1));
    }
    result.values = matrix(result.names);
    return result;
}

// Leaves the first row's fields in `fields`, or in `headerFields` when it
// is a row of names.
bool MatrixText::firstRowIsNames()
{
    split(lines[0]);
    const std::size_t k = fields.size();
    bool names = fields[0].text.empty() ||
                 std::none_of(fields.begin(), fields.end(), [&](const Field& f) { return isNumberLike(f, separator); });
    std::vector<std::string> texts;
    if (!names && k >= 2 && lines.size() - 1 == k) {
        for (const Field& f : fields)
            texts.emplace_back(f.text);
        names = true;
        for (std::size_t r = 1; r < lines.size() && names; ++r) {
            split(lines[r]);
            names = fields.size() == k + 1;
        }
    } else if (names) {
        for (const Field& f : fields)
            texts.emplace_back(f.text);
    }
    if (names)
        headerFields = std::move(texts);
    return names;
}

// With the first row below the names (or the first row) in `fields`.
bool MatrixText::firstColumnIsNames()
{
    rowNamesByShape = header && ((headerFields[0].empty() && headerFields.size() == fields.size()) ||
                                 headerFields.size() + 1 == fields.size());
    // Else a column of names until a row begins with a number (readRow).
    return rowNamesByShape || !isNumberLike(fields[0], separator);
}

void MatrixText::readRow(std::size_t r, const DataLine& line)
{
    std::size_t first = 0;
    if (rowNames) {
        // A number in the first column makes it a column of values, and so
        // the first row's name one of them that is not a number.
        if (!rowNamesByShape && isNumberLike(fields[0], separator)) {
            const std::string why = whyNotANumber(names.front());
            failInRows(lines[firstBody].number,
                       shownField(names.front()) + " (field 1) is not a number; " +
                           (why.empty() ? "the first column is not one of names, as row " + std::to_string(r + 1) +
                                              " (line " + std::to_string(line.number) + ") begins with a number"
                                        : why));
        }
        if (fields[0].text.empty())
            fail(line.number, "row " + std::to_string(r + 1) + " has an empty name in field 1");
        if (hasControl(fields[0].text))
            fail(line.number, "the name " + shownField(fields[0].text) + " of row " + std::to_string(r + 1) +
                                  " holds a control character");
        names.emplace_back(fields[0].text);
        first = 1;
    }
    const std::size_t got = fields.size() - first;
    const std::size_t want = lower ? r + 1 : n;
    if (got != want) {
        std::string problem = "row " + std::to_string(r + 1) + " has " + count(got, "value", "values") + "; ";
        if (lower) {
            problem += "row " + std::to_string(r + 1) + " of a lower triangle has " + std::to_string(want);
        } else {
            problem += "a full matrix of " + std::to_string(n) + " traits has " + std::to_string(n) + " in every row";
            if (got == n - r)
                problem += " (an upper triangle is not read: give the lower triangle or the full matrix)";
        }
        failInRows(line.number, problem);
    }
    for (std::size_t j = first; j < fields.size(); ++j) {
        const double x = value(fields[j], j + 1, line.number);
        if (storing)
            values(static_cast<Eigen::Index>(j - first), static_cast<Eigen::Index>(r)) = x;
    }
}

double MatrixText::value(const Field& f, std::size_t position, long line)
{
    const NumberText t = readNumber(f.text, decimalComma);
    if (t.kind == NumberKind::Finite) {
        if (decimalComma)
            if (std::optional<MarkConflict> conflict = mark.check(f.text, line, position))
                failInRows(conflict->line, conflict->problem);
        return t.value;
    }
    const std::string where = " (field " + std::to_string(position) + ")";
    switch (t.kind) {
    case NumberKind::Finite:
        return t.value;
    case NumberKind::NotANumber:
        failInRows(line, shownField(f.text) + where + " is not a number (a not-a-number); every value must be finite");
    case NumberKind::Infinity:
        failInRows(line, shownField(f.text) + where + " is an infinity; every value must be finite");
    case NumberKind::TooLarge:
        failInRows(line, shownField(f.text) + where + " is beyond the range of double; every value must be finite");
    case NumberKind::Missing:
        failInRows(line, shownField(f.text) + where + " is a missing value; every value must be given");
    case NumberKind::Text:
        break;
    }
    if (f.text.empty() && !f.quoted)
        failInRows(line, "field " + std::to_string(position) + " is empty");
    std::string problem = shownField(f.text) + where + " is not a number";
    if (const std::string why = whyNotANumber(f.text); !why.empty())
        problem += "; " + why;
    else if (!header && line == lines[0].number)
        problem += " (the first row holds numbers, so it is a row of values: a row of names holds no number or "
                   "starts with an empty field)";
    failInRows(line, problem);
}

std::string MatrixText::whyNotANumber(std::string_view text) const
{
    if (hasThousandsGroups(text))
        return "a thousands separator is not read";
    if (separator == Separator::Tab && readNumber(text, true).kind == NumberKind::Finite)
        return "a decimal comma is read only in files separated by semicolons";
    if (separator != Separator::Blanks && text.find_first_of(" \t") != std::string_view::npos)
        return std::string("the fields of this file are separated by ") + separatorName(separator);
    return "";
}

std::vector<std::string> MatrixText::headerNames() const
{
    const long line = lines[0].number;
    // Before a column of names the first field is a corner cell: when the
    // row is one longer than the matrix, or when it is empty.
    const std::size_t corner = rowNames && (headerFields.size() == n + 1 || headerFields[0].empty()) ? 1 : 0;
    if (headerFields.size() - corner != n)
        fail(line, "the row of names holds " + count(headerFields.size() - corner, "name", "names") +
                       (corner ? " after its corner cell" : "") + ", but the matrix has " + count(n, "trait", "traits"));
    std::vector<std::string> result;
    for (std::size_t j = corner; j < headerFields.size(); ++j) {
        if (headerFields[j].empty())
            fail(line, "field " + std::to_string(j + 1) + " of the row of names is empty; every trait needs a name");
        if (hasControl(headerFields[j]))
            fail(line, "the name " + shownField(headerFields[j]) + " in field " + std::to_string(j + 1) +
                           " holds a control character");
        result.push_back(headerFields[j]);
    }
    return result;
}

void MatrixText::checkNames(const std::vector<std::string>& columnNames) const
{
    for (std::size_t i = 0; i < n; ++i)
        if (names[i] != columnNames[i])
            fail(lines[firstBody + i].number, "row " + std::to_string(i + 1) + " is named " + shownField(names[i]) +
                                                  " but column " + std::to_string(i + 1) + " " +
                                                  shownField(columnNames[i]) +
                                                  "; the first row and the first column must name the traits alike");
}

Eigen::MatrixXd MatrixText::matrix(const std::vector<std::string>& traitNames)
{
    // Never so: a file this short fails on a row before.
    if (!storing)
        fail(0, "the file is too short to hold a matrix of " + count(n, "trait", "traits"));
    const Eigen::Index order = static_cast<Eigen::Index>(n);
    // Row i, column j of the file is values(j, i).
    if (!lower) {
        const auto at = [this](long i, long j) {
            return values(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(i));
        };
        if (const std::optional<Asymmetry> a = firstAsymmetry(static_cast<long>(order), at))
            fail(lines[firstBody + static_cast<std::size_t>(a->row)].number,
                 asymmetryText("the matrix", *a, traitNames));
    }
    // The lower triangle of the file, mirrored.
    for (Eigen::Index j = 0; j < order; ++j)
        for (Eigen::Index i = j + 1; i < order; ++i)
            values(i, j) = values(j, i);
    return std::move(values);
}

}  // namespace

InputError::InputError(const std::string& file, long line, const std::string& problem)
    : std::runtime_error(errorText(file, line, problem)), lineNumber(line)
{
}

NamedMatrix readMatrix(std::string_view bytes, const std::string& fileName)
{
    return MatrixText(bytes, fileName).read();
}

}  // namespace vcbend
