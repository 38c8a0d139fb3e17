// Included before every source of the WebAssembly build (cmake/emscripten-wasm.cmake): what the
// C++ library of Debian's emscripten 3.1.6 (libc++ of LLVM 13) lacks of C++20 and Tarnwick uses:
// std::bit_cast, and std::to_chars and std::from_chars of a double (the shortest round trip by
// printf and strtod, correctly rounded in musl, as the standard's plain overloads define it).
#pragma once
#ifdef __cplusplus
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
// The fewest significant digits that read back as the value; then fixed or scientific notation,
// whichever is shorter (fixed on a tie), as the plain overload of std::to_chars writes them.
inline to_chars_result to_chars(char* first, char* last, double value)
{
    char digits[40];
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*e", precision - 1, value);
        if (std::strtod(digits, nullptr) == value) break;
    }
    std::string text;
    if (value != value || value - value != 0 || value == 0) {
        text = value == 0 ? (std::signbit(value) ? "-0" : "0") : digits;
    } else {
        // digits: [-]d[.ddd]e[+-]XX
        const std::string all(digits);
        const bool negative = all[0] == '-';
        const std::size_t e = all.find('e');
        std::string mantissa = all.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
        const int exponent = std::atoi(all.c_str() + e + 1);
        std::string significant;
        for (char c : mantissa)
            if (c != '.') significant += c;
        std::string scientific = significant.substr(0, 1);
        if (significant.size() > 1) scientific += "." + significant.substr(1);
        char exponentText[8];
        std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        scientific += exponentText;
        std::string fixed;
        const int n = static_cast<int>(significant.size());
        if (exponent >= n - 1) fixed = significant + std::string(exponent - (n - 1), '0');
        else if (exponent >= 0) fixed = significant.substr(0, exponent + 1) + "." + significant.substr(exponent + 1);
        else fixed = "0." + std::string(-exponent - 1, '0') + significant;
        text = (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
    }
    if (static_cast<std::ptrdiff_t>(text.size()) > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), errc{}};
}

// A decimal number in the "C" form ([-]digits[.digits][e[+-]digits], no leading blank or '+'),
// correctly rounded by strtod.
inline from_chars_result from_chars(const char* first, const char* last, double& value)
{
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* digitsStart = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    bool any = p != digitsStart;
    if (p != last && *p == '.') {
        ++p;
        const char* fraction = p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        any = any || p != fraction;
    }
    if (!any) return {first, errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponentDigits = q;
        while (q != last && *q >= '0' && *q <= '9') ++q;
        if (q != exponentDigits) p = q;
    }
    const std::string text(first, p);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {p, errc::result_out_of_range};
    value = parsed;
    return {p, errc{}};
}
} // namespace std
#endif
#endif
