// The conversions of doubles to and from text that the readers and writers
// share: the C++ library's std::from_chars and std::to_chars, and
// std::bit_cast, where the library has them; where it does not (libc++ 13,
// in the WebAssembly build) replacements that give the same bits and the
// same text.
#pragma once

#include <charconv>
#include <type_traits>
#include <version>

#if __cpp_lib_bit_cast
#include <bit>
#endif
// libstdc++ (from 11) has the floating-point conversions on every target
// this builds for, whatever its feature macro says (its versions have set
// it by different conditions); another library only where it says so.
#if __cpp_lib_to_chars || defined(__GLIBCXX__)
#define TEXTIO_STD_CHARCONV 1
#else
#define TEXTIO_STD_CHARCONV 0
#include "textio/charconv_fallback.h"
#endif

namespace textio {

// std::from_chars(first, last, value) for a double.
inline std::from_chars_result readDouble(const char* first, const char* last, double& value)
{
#if TEXTIO_STD_CHARCONV
    return std::from_chars(first, last, value);
#else
    return fallback::readDouble(first, last, value);
#endif
}

// std::to_chars(first, last, value) for a double: the shortest round trip.
inline std::to_chars_result writeShortest(char* first, char* last, double value)
{
#if TEXTIO_STD_CHARCONV
    return std::to_chars(first, last, value);
#else
    return fallback::writeShortest(first, last, value);
#endif
}

template <typename To, typename From>
constexpr To bitCast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
#if __cpp_lib_bit_cast
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

}  // namespace textio
