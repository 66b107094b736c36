// eigen and eigenvalues on general matrices of order 1 to 30 built from the
// fuzzer's bytes, with every kind of double: zeros of both signs, normal
// numbers of every exponent, subnormals, infinities and not-a-numbers. A
// finding is a hang (libFuzzer's per-input timeout), a sanitizer report, or
// the two paths disagreeing on the status, the balancing outputs, the counts
// or the bits of an eigenvalue (any not-a-number matching any other).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "eigensolver/eigensolver.h"
#include "eigensolver/eigenvalues.h"

namespace {

using namespace eigensolver;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    std::uint64_t word(int bytes)
    {
        std::uint64_t w = 0;
        for (int k = 0; k < bytes; ++k) w = w << 8 | next();
        return w;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// One element: a tag byte picks the kind, the bytes after it the value.
double element(Bytes& b)
{
    const std::uint8_t tag = b.next();
    const double sign = (tag & 0x80) != 0 ? -1.0 : 1.0;
    switch (tag & 0x0f) {
    case 0: return sign * 0.0;
    case 1: return sign * std::numeric_limits<double>::infinity();
    case 2: return std::numeric_limits<double>::quiet_NaN();
    case 3: return sign * std::bit_cast<double>(b.word(4) & 0x000fffffffffffffULL);  // subnormal or 0
    case 4:
    case 5:
    case 6: return sign * static_cast<double>(b.next() % 4);  // small integers: exact cancellations
    case 7: return std::bit_cast<double>(b.word(8));       // any bit pattern
    default: {
        // A short significand times any power of two from 2^-1074 to 2^1023.
        const double m = 1.0 + b.next() / 256.0;
        const int e = static_cast<int>(b.word(2) % 2098) - 1074;
        return sign * std::ldexp(m, e);
    }
    }
}

bool same(double a, double b)
{
    if (std::isnan(a)) return std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

[[noreturn]] void finding(const char* what, int i)
{
    std::fprintf(stderr, "eigen and eigenvalues disagree: %s at %d\n", what, i);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes b(data, size);
    const int n = 1 + b.next() % MaxTraits;
    TraitMatrix a;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = element(b);

    Workspace whole;
    Workspace values;
    whole.mat = a;
    values.mat = a;
    const int wholeStatus = eigen(2, MaxTraits, n, whole);
    const int valuesStatus = eigenvalues(2, MaxTraits, n, values);
    if (wholeStatus != valuesStatus) finding("status", wholeStatus);
    if (whole.low != values.low || whole.high != values.high) finding("low or high", 0);
    for (int i = 1; i <= n; ++i) {
        if (!same(whole.evre(i), values.evre(i))) finding("evre", i);
        if (!same(whole.evim(i), values.evim(i))) finding("evim", i);
        if (whole.cnt(i) != values.cnt(i)) finding("cnt", i);
        if (!same(whole.scale(i), values.scale(i))) finding("scale", i);
    }
    return 0;
}
