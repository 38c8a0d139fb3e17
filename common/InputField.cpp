#include "common/InputField.h"

#include <cmath>

#include "common/Extended.h"
#include "common/Text.h"

namespace tarnwick {

namespace {

constexpr const char* kNotNumericSentence = "\rEnter numeric data only.";
constexpr const char* kEmptySentence = "\rData have not been entered in this field.";

// 10^j for 0 <= j <= 27, exactly: 10^18 < 2^63 converts as it is, and from there 5^j < 2^63,
// so 5^j 2^j has at most 64 significant bits.
constexpr std::int32_t kExactTenPowers = 27;
Extended ExactPowerOfTen(std::int32_t j)
{
    if (j <= 18) return Extended(IntegerPower(10, j));
    return Extended(static_cast<std::uint64_t>(IntegerPower(5, j))) * Extended(std::uint64_t{1} << j);
}

// 10^j as a divisor for the j-th fraction place, in Extended on every platform (the C library's
// powl is the platform's own): exact to 10^27, correctly rounded to 10^54 (one rounding of a
// product of exact powers), and beyond it a product of them with a rounding at each step, the
// same bits everywhere.
Extended FractionScale(std::int32_t j)
{
    if (j <= kExactTenPowers) return ExactPowerOfTen(j);
    Extended scale = ExactPowerOfTen(kExactTenPowers);
    for (j -= kExactTenPowers; j > kExactTenPowers; j -= kExactTenPowers) {
        scale *= ExactPowerOfTen(kExactTenPowers);
        if (!xmath::isfinite(scale)) return scale; // past the format's range: the digit adds 0
    }
    return scale * ExactPowerOfTen(j);
}

} // namespace

std::string InputErrorMessage(std::string_view caption, std::string_view text, std::string_view sentence)
{
    std::string message = "INPUT ERROR\r";
    if (text.empty()) message.append("\r(  ").append(caption).append("  )\r");
    else message.append("(  ").append(caption).append("  ").append(text).append("  )\r");
    return message.append(sentence);
}

std::int64_t IntegerPower(std::int32_t base, std::int32_t count)
{
    std::int64_t result = 1;
    for (std::int32_t i = 0; i < count; ++i) result *= base;
    return result;
}

FieldConversion ConvertInputField(const std::string& text, const std::string& label)
{
    FieldConversion result;
    result.Text = TrimInputBlanks(text);
    if (result.Text.empty()) {
        result.Error = true;
        result.Sentence = kEmptySentence;
        result.Message = InputErrorMessage(label, "", result.Sentence);
        return result;
    }
    double value = 0;
    bool integerMode = true;
    bool negative = false;
    bool digits = false;
    bool error = false;
    std::int32_t place = 0;
    for (std::size_t i = 0; i < result.Text.size() && !error; ++i) {
        const char c = result.Text[i];
        if (c == '-') {
            if (i == 0) negative = true;
            else error = true;
        } else if (c == '.') {
            if (!integerMode) error = true;
            else {
                integerMode = false;
                place = 1;
            }
        } else if (c >= '0' && c <= '9') {
            digits = true;
            const int d = c - '0';
            if (integerMode) {
                // One rounding to 64 bits, then one to the double, on every platform.
                value = static_cast<double>(Extended(value) * Extended(10) + Extended(d));
            } else {
                value = static_cast<double>(Extended(value) + Extended(d) / FractionScale(place));
                ++place;
            }
        } else {
            // Anything else, a blank inside the number included ("7 0" is not 70).
            error = true;
        }
        if (!std::isfinite(value)) error = true; // more digits than a double holds
    }
    // A sign or a point alone ("-", ".", "-.") is no number.
    if (error || !digits) {
        result.Error = true;
        result.Sentence = kNotNumericSentence;
        result.Message = InputErrorMessage(label, result.Text, result.Sentence);
        return result;
    }
    result.Value = negative ? -value : value;
    return result;
}

} // namespace tarnwick
