// Arbitrary layouts and values for the writer and the console rule. The
// bytes are decoded into a bounded layout (items, counts, widths, nesting)
// and a list of values of all three kinds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/console.h"
#include "textio/fields.h"
#include "textio/writer.h"

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    double real()
    {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k)
            bits = (bits << 8) | next();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

std::vector<Item> items(Bytes& b, int depth, int& budget)
{
    std::vector<Item> list;
    int count = b.next() % 8;
    for (int k = 0; k < count && budget > 0; ++k, --budget) {
        std::uint8_t op = b.next();
        int n = b.next() % 40;
        switch (op % 8) {
        case 0: list.push_back(text(std::string(n % 5, static_cast<char>('a' + n % 26)))); break;
        case 1: list.push_back(skip(1 + n % 10)); break;
        case 2: list.push_back(newline()); break;
        case 3: list.push_back(repeat(1 + n % 30, fixed(b.next() % 40, b.next() % 30))); break;
        case 4: list.push_back(repeat(1 + n % 5, intField(b.next() % 15))); break;
        case 5: list.push_back(chars(b.next() % 100)); break;
        default:
            if (depth < 3) {
                Item g = group(1 + n % 6, {});
                g.items = items(b, depth + 1, budget);
                list.push_back(g);
            }
            break;
        }
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes b(data, size);
    int budget = 48;
    Layout layout = items(b, 0, budget);
    std::vector<std::string> texts;
    texts.reserve(64);
    ValueList values;
    while (!b.empty() && values.size() < 64) {
        switch (b.next() % 3) {
        case 0: values.emplace_back(b.real()); break;
        case 1: values.emplace_back(static_cast<int>(static_cast<std::int32_t>(b.next() << 24 | b.next() << 16 | b.next()))); break;
        default:
            texts.emplace_back(b.next() % 90, 'x');
            values.emplace_back(std::string_view(texts.back()));
            break;
        }
    }
    std::vector<std::string> lines = layOut(layout, values);
    if (lines.empty())
        __builtin_trap();  // every write operation finishes at least one line
    ConsoleState state;
    consoleText(lines, state);

    // Every field fills exactly its width, whatever the value.
    double v = b.real();
    int w = b.next() % 40, d = b.next() % 30;
    if (formatFixed(v, w, d).size() != static_cast<std::size_t>(w))
        __builtin_trap();
    if (std::fabs(v) < 2e9 && formatInt(static_cast<int>(v), w).size() != static_cast<std::size_t>(w))
        __builtin_trap();
    return 0;
}
