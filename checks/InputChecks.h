#pragma once
// Checking of the worksheet's numeric inputs: the key filter, the length rule, the
// conversion of a field's text and the range checks of the standard deviation and
// the sample size, with the program's own messages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr int kMaxInputLength = 6;
inline constexpr int kInputFieldCount = 8;
inline constexpr int kComputeInputCount = 4;

// Captions of the worksheet's input labels 1 to 8.
inline constexpr std::array<const char*, kInputFieldCount> kInputCaptions{
    "Mean of the control or normative sample:",
    "Standard deviation for the control sample:",
    "Sample size of the control sample:",
    "Individual's test score:",
    "Input 5",
    "Input 6 :",
    "Input 7 :",
    "Input 8 :",
};

inline constexpr const char* kNumericKeyMessage = "INPUT ERROR\r\rEnter numeric data only.";
inline constexpr const char* kMaxLengthMessage = "Maximum length of input is 6 characters.";
inline constexpr const char* kDecimalCommaMessage =
    "INPUT ERROR\r\rUse a decimal point, not a comma (12.5, not 12,5).";

// Where the checks' warnings and beeps go (the desktop program shows a warning box).
class CheckNotifier {
public:
    virtual ~CheckNotifier() = default;
    virtual void Warning(const std::string& text) = 0;
    virtual void Beep() = 0;
};

// Installs the notifier used by the functions below; null makes them silent.
void SetCheckNotifier(CheckNotifier* notifier);

// Outcome of converting one field's text.
struct FieldConversion {
    double Value = 0;
    bool Error = false;
    std::string Message; // the warning text when Error
    std::string Text;    // the text without the blanks around it, as the messages quote it
};

// The text without the blanks (spaces, tabs) at its start and end.
std::string TrimInputBlanks(std::string_view text);

// Converts a field's text digit by digit: blanks (spaces, tabs) around it are dropped; then an
// optional leading minus, at least one digit and at most one point, nothing else (no blank
// inside, no plus sign, no exponent). A blank text is an empty field.
FieldConversion ConvertInputField(const std::string& text, const std::string& label);

// The standard-deviation message for a value not above 0, quoting `text` (the value as
// typed); empty when it passes.
std::string PositiveSDProblem(const std::string& label, double value, const std::string& text);

// The sample-size message unless the value is a whole number from 3 up, quoting `text`;
// empty when it passes.
std::string SampleSizeProblem(const std::string& label, double value, const std::string& text);

// True for the characters a numeric field accepts: backspace, tab, CR, '-', '.', digits.
bool IsNumericKey(char32_t key);

// base^count, count >= 0, exact while it fits in 64 bits.
std::int64_t IntegerPower(std::int32_t base, std::int32_t count);

// The key, or the null character after a beep and a warning when it is not numeric.
char32_t FilterNumericKey(char32_t key);

// The first six characters of a longer text, after a beep and a warning; other texts unchanged.
std::string LimitInputLength(const std::string& text);

// A text that enters a field in one piece (pasted or dropped) without the blanks, tabs and
// line ends around it (as a copied cell or word brings them), or nothing after a beep and a
// warning when a character of it is one the key filter refuses: the decimal-comma message
// when that character is a comma in a number, else the key filter's. Only '-', '.' and
// digits pass: the control keys that the filter lets through type nothing, so a text holding
// one is refused too.
std::optional<std::string> FilterInsertedText(const std::string& text);

// True when `result`, a field's text after an insertion, has at most six characters;
// otherwise beeps, warns with the length message and returns false (the insertion is
// refused whole, not cut).
bool CheckInsertedLength(const std::string& result);

// True when value > 0; otherwise warns (quoting `text`) and returns false.
bool CheckPositiveSD(const std::string& label, double value, const std::string& text);

// True for a whole number above 2; otherwise warns (quoting `text`) and returns false.
bool CheckSampleSize(const std::string& label, double value, const std::string& text);

// The four inputs of one computation.
struct ComputeInputs {
    double Mean = 0;
    double SD = 0;
    std::int32_t N = 0;
    double Score = 0;
};

// Verdict on fields 1 to 4 checked in the Compute command's order; the first rejection wins.
struct InputVerdict {
    bool Ok = false;
    int Field = 0; // 1-based field rejected, 0 when Ok
    std::string Message;
    ComputeInputs Inputs;
};

InputVerdict CheckComputeInputs(const std::array<std::string, kComputeInputCount>& texts);

// One report line for an input: " <caption before its last colon>= <text>", the text without
// the blanks around it.
std::string FormatInputLine(const std::string& caption, const std::string& text);

} // namespace tarnwick
