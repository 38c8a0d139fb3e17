#pragma once
// Checking of the worksheet's numeric inputs: the key filter, the length rule and the range
// checks of the standard deviation and the sample size, with the program's own messages; a
// field's text is converted by common/InputField.h.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/CaseInputs.h"
#include "common/InputField.h"
#include "common/Text.h"

namespace tarnwick {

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

// Where the key filter's and the length rule's warnings and beeps go: each entry (a form's
// fields, a grid, a matrix window, the page's module) hands its own, so that no two share one
// (the desktop program shows a warning box, the page keeps the text for its message line).
class CheckNotifier {
public:
    virtual ~CheckNotifier() = default;
    virtual void Warning(const std::string& text) = 0;
    virtual void Beep() = 0;
};

// The standard-deviation message for a value not above 0, quoting `text` (the value as
// typed); empty when it passes.
std::string PositiveSDProblem(const std::string& label, double value, const std::string& text);

// The sample-size message unless the value is a whole number from 3 up, quoting `text`;
// empty when it passes.
std::string SampleSizeProblem(const std::string& label, double value, const std::string& text);

// The correlation message unless -1 < value < 1, quoting `text`; empty when it passes.
std::string CorrelationProblem(const std::string& label, double value, const std::string& text);

// The message unless 0 < value < 1 (an alpha, a target power), quoting `text`; empty when it passes.
std::string ProbabilityProblem(const std::string& label, double value, const std::string& text);

// The message unless the value is a whole number from 1 to 100000000 (simulated studies),
// quoting `text`; empty when it passes.
std::string SimulationsProblem(const std::string& label, double value, const std::string& text);

// The message unless the text is "low" or "high" (any case) or blank; empty when it passes. It
// quotes `quoted` when given, else the text without the blanks around it.
std::string DirectionProblem(const std::string& label, const std::string& text,
                             std::optional<std::string> quoted = std::nullopt);

// The prior named by `text` ("calibrated" or "standard", any case, blanks around ignored;
// blank: calibrated), or nothing.
std::optional<Prior> PriorFromText(std::string_view text);

// The message unless the text is "calibrated" or "standard" (any case) or blank; empty when it
// passes. It quotes `quoted` when given, else the text without the blanks around it.
std::string PriorProblem(const std::string& label, const std::string& text,
                         std::optional<std::string> quoted = std::nullopt);

// True for the characters a numeric field accepts: backspace, tab, CR, '-', '.', digits.
bool IsNumericKey(char32_t key);

// The key, or the null character after a beep and a warning through `notifier` when it is not
// numeric.
char32_t FilterNumericKey(char32_t key, CheckNotifier& notifier);

// The first six characters of a longer text, after a beep and a warning through `notifier`;
// other texts unchanged.
std::string LimitInputLength(const std::string& text, CheckNotifier& notifier);

// A text that enters a field in one piece (pasted or dropped) without the blanks, tabs and
// line ends around it (as a copied cell or word brings them), or nothing after a beep and a
// warning through `notifier` when a character of it is one the key filter refuses: the decimal-comma message
// when that character is a comma in a number, else the key filter's. Only '-', '.' and
// digits pass: the control keys that the filter lets through type nothing, so a text holding
// one is refused too.
std::optional<std::string> FilterInsertedText(const std::string& text, CheckNotifier& notifier);

// True when `result`, a field's text after an insertion, has at most six characters;
// otherwise beeps, warns through `notifier` with the length message and returns false (the
// insertion is refused whole, not cut).
bool CheckInsertedLength(const std::string& result, CheckNotifier& notifier);

// The rule an input is checked by after its conversion to a number.
enum class InputRule {
    Number,      // any number
    PositiveSD,  // a standard deviation: above 0
    SampleSize,  // a whole number from 3 up
    Correlation, // above -1 and below 1
    Direction,   // not a number: "low" or "high" (any case), blank for low; which scores are impaired
    Prior,       // not a number: "calibrated" or "standard" (any case), blank for calibrated
    Probability, // above 0 and below 1: an alpha, a target power
    Simulations, // a whole number from 1 to 100000000: simulated studies
    Choice,      // not a number: one of the input's Choices words (any case), blank for the first; its index
    Read,        // read by the method's own reader (a file's name, a list), not by the check loop: NaN
};

// Whether an input of this rule is a choice among words rather than a number typed in a field.
inline bool IsChoiceRule(InputRule rule)
{
    return rule == InputRule::Direction || rule == InputRule::Prior || rule == InputRule::Choice ||
           rule == InputRule::Read;
}

// One input of a method, as every front end shows, reads and checks it. A method's inputs are
// a list: a method of k tasks lists k of each, a correlation matrix its cells.
struct InputDescription {
    const char* Key;     // JSON key and battery column
    const char* Option;  // command-line option, without the leading dashes
    const char* Caption; // worksheet label and report caption; names the input in messages
    const char* Help;    // command-line help
    InputRule Rule = InputRule::Number;
    bool Saved = false;  // part of the control data (read back from the control-data file)
    // Whether it must be given; an optional input left out (blank) takes its first value.
    bool Required = true;
    // What the usage line shows for its value ("TESTS.csv"); null: TEXT, or the choice's words.
    const char* Placeholder = nullptr;
    // A Choice input's words, '|' between them, the first the default ("less|greater|two-sided").
    const char* Choices = nullptr;
};

// The words of a Choice input in order; none for another rule.
std::vector<std::string> ChoiceWordsOf(const InputDescription& input);

// The index of `text` among `words` (any case, blanks around ignored; blank: 0), or nothing.
std::optional<std::size_t> ChoiceIndex(std::span<const std::string> words, std::string_view text);

// The message unless the text is one of `words` or blank ("Enter less, greater or two-sided.");
// empty when it passes. It quotes `quoted`.
std::string ChoiceProblem(const std::string& label, std::span<const std::string> words, const std::string& text,
                          const std::string& quoted);

// Verdict on a method's inputs checked in order; the first rejection wins.
template <class Checked = std::vector<double>>
struct InputVerdict {
    bool Ok = false;
    int Field = 0; // 1-based input rejected, 0 when Ok
    std::string Message;
    const char* Key = ""; // the rejected input's key ("" when Ok): where a form puts the focus
    Checked Inputs{}; // the values when Ok
};

// The one check loop: each text converted and checked by its input's rule, in order. A
// direction's value is 0 for low, 1 for high; a prior's 0 for calibrated, 1 for standard.
// `typed`, when given, holds the texts as the user typed them, which the messages quote (a
// batch's cells before their decimal commas were read as points).
InputVerdict<> CheckInputs(std::span<const InputDescription> inputs, std::span<const std::string> texts,
                           std::span<const std::string> typed = {});

// The single-task inputs (mean, sd, n, score) in the Compute command's order.
std::span<const InputDescription> SingleTaskInputs();
ComputeInputs ToComputeInputs(std::span<const double> values);

InputVerdict<ComputeInputs> CheckComputeInputs(const std::array<std::string, kComputeInputCount>& texts);

} // namespace tarnwick
