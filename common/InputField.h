#pragma once
// What a typed input field is: one of eight, at most six characters, and its number reader,
// which the checks, the control-data file and the matrix reader share.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr int kMaxInputLength = 6;
inline constexpr int kInputFieldCount = 8;

// Outcome of converting one field's text.
struct FieldConversion {
    double Value = 0;
    bool Error = false;
    std::string Message; // the warning text when Error
    std::string Sentence; // what is wrong, the message's last part, when Error
    std::string Text;    // the text without the blanks around it, as the messages quote it
};

// The one form of a refused input's message: "INPUT ERROR", the caption and the text as typed
// between "(  " and "  )", then the sentence saying what is wrong (an empty text: the caption
// alone, on a line of its own). Every check builds its message here.
std::string InputErrorMessage(std::string_view caption, std::string_view text, std::string_view sentence);

// Converts a field's text digit by digit: blanks (spaces, tabs) around it are dropped; then an
// optional leading minus, at least one digit and at most one point, nothing else (no blank
// inside, no plus sign, no exponent). A blank text is an empty field.
FieldConversion ConvertInputField(const std::string& text, const std::string& label);

// base^count, count >= 0, exact while it fits in 64 bits.
std::int64_t IntegerPower(std::int32_t base, std::int32_t count);

} // namespace tarnwick
