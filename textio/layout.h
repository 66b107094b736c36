// Layouts as data: every console line and report line of both programs is
// described by a small table of items and turned into text by one
// interpreter (writer.cpp), so a layout in the code reads like its
// description: skip(5), text("Weight for trait "), intField(2), ...
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

enum class ItemKind { Text, Skip, Newline, Fixed, Int, Chars, Group };

struct Item {
    ItemKind kind;
    int count = 1;  // k of `k x field` or `k x (...)`; 1 for a single item
    int width = 0;  // w of a field, n of skip
    int decimals = 0;  // d of fixed w.d
    std::string text;  // a quoted text
    std::vector<Item> items;  // the contents of a group
};

using Layout = std::vector<Item>;

inline Item text(std::string_view s) { return {ItemKind::Text, 1, 0, 0, std::string(s), {}}; }
inline Item skip(int n) { return {ItemKind::Skip, 1, n, 0, {}, {}}; }
inline Item newline() { return {ItemKind::Newline, 1, 0, 0, {}, {}}; }
inline Item fixed(int w, int d) { return {ItemKind::Fixed, 1, w, d, {}, {}}; }
inline Item intField(int w) { return {ItemKind::Int, 1, w, 0, {}, {}}; }
inline Item chars(int w) { return {ItemKind::Chars, 1, w, 0, {}, {}}; }
// `k x field`: k copies of a value field in a row; not a group.
inline Item repeat(int k, Item field)
{
    field.count = k;
    return field;
}
// `k x (...)`: a group, walked k times over; the unit of resumption.
inline Item group(int k, std::initializer_list<Item> items) { return {ItemKind::Group, k, 0, 0, {}, items}; }

// One value of a write operation: a real, a whole number or a text.
struct Value {
    enum class Kind { Real, Whole, Text };
    Kind kind;
    double real = 0;
    int whole = 0;
    std::string_view textValue;

    Value(double v) : kind(Kind::Real), real(v) {}
    Value(int v) : kind(Kind::Whole), whole(v) {}
    Value(std::string_view s) : kind(Kind::Text), textValue(s) {}
    Value(const std::string& s) : kind(Kind::Text), textValue(s) {}
    Value(const char*) = delete;  // a literal would lose its length's meaning
};

using ValueList = std::vector<Value>;
