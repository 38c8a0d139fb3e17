/*
 * Turns the texts of a method's inputs into checked numbers, or into the message for the first one
 * that fails. Two groups of functions share the work. The filters act while a field is being
 * edited and report through the notifier they are handed, with a beep and then a warning. The rule
 * functions return a message, empty on success, and CheckInputs picks one per input from the rule
 * in its description. The word rules go through one parser for both the check and the value, so
 * the two cannot disagree. Values leave CheckInputs in the order of the descriptions, and the
 * converters at the end read them by position.
 */
#include "checks/InputChecks.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace tarnwick {

namespace {

// A refusal: the beep, then its warning.
void Refuse(CheckNotifier& notifier, const std::string& text)
{
    notifier.Beep();
    notifier.Warning(text);
}

std::string RangeMessage(const std::string& label, const std::string& text, const char* sentence)
{
    // The number as typed: a rounded form could hide what breaks the rule (2.0004 as 2.000).
    return InputErrorMessage(label, text, sentence);
}

} // namespace

std::string PositiveSDProblem(const std::string& label, double value, const std::string& text)
{
    // Stated as what passes, so a NaN, which fails every comparison, is refused along with zero
    // and negative values.
    if (value > 0) return {};
    return RangeMessage(label, text, "Standard deviations must have a positive value.");
}

std::string SampleSizeProblem(const std::string& label, double value, const std::string& text)
{
    // A fraction leaves a remainder: 2.0004 - 2 is not 0. Infinity is refused by the same test,
    // because infinity minus infinity is NaN.
    const double whole = std::trunc(value);
    // Beyond the 32-bit range the size could not be handed on as an integer.
    if (value - whole == 0 && whole > 2 && whole <= 2147483647.0) return {};
    return RangeMessage(label, text, "The value for sample size must be an integer greater than 2.");
}

bool IsNumericKey(char32_t key)
{
    return key == 8 || key == 9 || key == 13 || key == '-' || key == '.' || (key >= '0' && key <= '9');
}

char32_t FilterNumericKey(char32_t key, CheckNotifier& notifier)
{
    if (IsNumericKey(key)) return key;
    Refuse(notifier, kNumericKeyMessage);
    return 0;
}

std::optional<std::string> FilterInsertedText(const std::string& text, CheckNotifier& notifier)
{
    // Only the view shrinks; the text itself is copied on success. A text of nothing but blanks
    // comes back as an empty string, which is an accepted insertion and not a refusal.
    std::string_view body = text;
    // A copied cell brings its tab or line end along, a copied word its blanks.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!body.empty() && blank(body.front())) body.remove_prefix(1);
    while (!body.empty() && blank(body.back())) body.remove_suffix(1);
    // The first unwelcome character decides the message and ends the loop, so there is one beep
    // per insertion. "12,5" gets the decimal-comma hint, but "1,5kg" gets the numeric message,
    // because its letters show that it is not just a number with a comma.
    for (const char c : body) {
        if (c == '-' || c == '.' || (c >= '0' && c <= '9')) continue;
        // A decimal comma, as spreadsheets in many languages copy numbers.
        const bool comma = c == ',' && body.find_first_not_of("-.,0123456789") == std::string_view::npos;
        Refuse(notifier, comma ? kDecimalCommaMessage : kNumericKeyMessage);
        return std::nullopt;
    }
    return std::string(body);
}

bool CheckInsertedLength(const std::string& result, CheckNotifier& notifier)
{
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx and are skipped, so a two-byte letter
    // counts as one character.
    for (const char c : result)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    if (characters <= static_cast<std::size_t>(kMaxInputLength)) return true;
    Refuse(notifier, kMaxLengthMessage);
    return false;
}

std::string LimitInputLength(const std::string& text, CheckNotifier& notifier)
{
    // Count characters, not bytes, of the UTF-8 text.
    std::size_t characters = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut falls on the first byte of the character after the limit, so a multi-byte
        // character is never split. If the loop ends without getting here, cut still equals the
        // text's size and nothing is reported.
        if (characters == kMaxInputLength) {
            cut = i;
            break;
        }
        ++characters;
    }
    if (cut == text.size()) return text;
    Refuse(notifier, kMaxLengthMessage);
    return text.substr(0, cut);
}

namespace {

// The value of a direction's text: 0 for low (or blank), 1 for high, nothing for any other text.
std::optional<double> DirectionValue(const std::string& text)
{
    const std::string word = LowerCase(TrimInputBlanks(text));
    if (word.empty()) return 0;
    if (word == "low") return 0;
    if (word == "high") return 1;
    return std::nullopt;
}

// The order of the rows is a contract: ToComputeInputs takes its values by position. The last
// field marks control data, so the individual's score is left unsaved.
constexpr InputDescription kSingleTaskInputs[] = {
    {"mean", "mean", kInputCaptions[0], "Mean of the control sample", InputRule::Number, true},
    {"sd", "sd", kInputCaptions[1], "Standard deviation of the control sample", InputRule::PositiveSD, true},
    {"n", "n", kInputCaptions[2], "Size of the control sample", InputRule::SampleSize, true},
    {"score", "score", kInputCaptions[3], "The patient's test score", InputRule::Number, false},
};

} // namespace

std::string CorrelationProblem(const std::string& label, double value, const std::string& text)
{
    // Both ends are excluded, so exactly 1 and exactly -1 are refused, and NaN fails the
    // comparisons as well.
    if (value > -1 && value < 1) return {};
    // The value as typed: 1.0001 must not show as 1.000 beside the rule it breaks.
    return InputErrorMessage(label, text, "The correlation between the tasks must be greater than -1 and less than 1.");
}

std::string ProbabilityProblem(const std::string& label, double value, const std::string& text)
{
    if (value > 0 && value < 1) return {};
    return RangeMessage(label, text, "The value must be greater than 0 and less than 1.");
}

std::string SimulationsProblem(const std::string& label, double value, const std::string& text)
{
    // The subtraction refuses fractions, infinity and NaN; the bounds themselves, 1 and 100000000,
    // pass.
    if (value - std::trunc(value) == 0 && value >= 1 && value <= 100000000.0) return {};
    return RangeMessage(label, text, "The number of simulations must be a whole number from 1 to 100000000.");
}

std::optional<Prior> PriorFromText(std::string_view text)
{
    const std::string word = LowerCase(TrimInputBlanks(text));
    if (word.empty() || word == "calibrated") return Prior::Calibrated;
    if (word == "standard") return Prior::Standard;
    return std::nullopt;
}

std::string PriorProblem(const std::string& label, const std::string& text, std::optional<std::string> quoted)
{
    if (PriorFromText(text)) return {};
    return InputErrorMessage(label, quoted ? *quoted : TrimInputBlanks(text), "Enter calibrated or standard.");
}

std::string DirectionProblem(const std::string& label, const std::string& text, std::optional<std::string> quoted)
{
    if (DirectionValue(text)) return {};
    // Quoted without the blanks around it, as the numbers' messages quote theirs.
    return InputErrorMessage(label, quoted ? *quoted : TrimInputBlanks(text), "Enter low or high.");
}

std::vector<std::string> ChoiceWordsOf(const InputDescription& input)
{
    std::vector<std::string> words;
    if (input.Rule != InputRule::Choice || !input.Choices) return words;
    std::string_view rest = input.Choices;
    // The loop has no condition because the last word has no bar after it: substr with npos takes
    // the whole rest, and the break follows. "less|greater|two-sided" gives three words.
    for (std::size_t bar = rest.find('|');; bar = rest.find('|')) {
        words.emplace_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return words;
}

std::optional<std::size_t> ChoiceIndex(std::span<const std::string> words, std::string_view text)
{
    // Only the user's text is put into lower case, so the words in a Choices list must be written
    // in lower case to be matched.
    const std::string word = LowerCase(TrimInputBlanks(text));
    if (word.empty() && !words.empty()) return 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == words[i]) return i;
    return std::nullopt;
}

std::string ChoiceProblem(const std::string& label, std::span<const std::string> words, const std::string& text,
                          const std::string& quoted)
{
    if (ChoiceIndex(words, text)) return {};
    std::string list;
    // The first word gets no joiner, the last gets " or " and those between get a comma: three
    // words read "less, greater or two-sided", two read "less or greater".
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return InputErrorMessage(label, quoted, "Enter " + list + ".");
}

InputVerdict<> CheckInputs(std::span<const InputDescription> inputs, std::span<const std::string> texts,
                           std::span<const std::string> typed)
{
    InputVerdict<> verdict;
    std::vector<double> values;
    values.reserve(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const InputDescription& input = inputs[k];
        const std::string label = input.Caption;
        // Missing texts at the end count as blank, so optional choices may be left out. The
        // conditional yields a temporary string, which the reference keeps alive for this pass of
        // the loop.
        const std::string& text = k < texts.size() ? texts[k] : std::string();
        // What the messages quote: the text as typed, without the blanks around it.
        const std::string quoted = TrimInputBlanks(k < typed.size() ? typed[k] : text);
        std::string problem;
        double value = 0;
        if (input.Rule == InputRule::Read) {
            // NaN holds the input's place, so that the values after it keep the same index as
            // their descriptions.
            value = std::numeric_limits<double>::quiet_NaN();
        } else if (input.Rule == InputRule::Direction) {
            problem = DirectionProblem(label, text, quoted);
            // The dereference relies on the check above: an empty problem means that
            // DirectionValue has found a value for this same text.
            if (problem.empty()) value = *DirectionValue(text);
        } else if (input.Rule == InputRule::Prior) {
            // 0 for calibrated (or blank), 1 for standard.
            problem = PriorProblem(label, text, quoted);
            if (problem.empty()) value = *PriorFromText(text) == Prior::Standard ? 1 : 0;
        } else if (input.Rule == InputRule::Choice) {
            const std::vector<std::string> words = ChoiceWordsOf(input);
            problem = ChoiceProblem(label, words, text, quoted);
            if (problem.empty()) value = static_cast<double>(*ChoiceIndex(words, text));
        } else {
            const FieldConversion c = ConvertInputField(text, label);
            value = c.Value;
            // A failed conversion takes precedence, so the range rules judge only converted
            // values. A plain Number has no further branch and passes once it converts.
            if (c.Error) problem = InputErrorMessage(label, quoted, c.Sentence);
            else if (input.Rule == InputRule::PositiveSD) problem = PositiveSDProblem(label, value, quoted);
            else if (input.Rule == InputRule::SampleSize) problem = SampleSizeProblem(label, value, quoted);
            else if (input.Rule == InputRule::Correlation) problem = CorrelationProblem(label, value, quoted);
            else if (input.Rule == InputRule::Probability) problem = ProbabilityProblem(label, value, quoted);
            else if (input.Rule == InputRule::Simulations) problem = SimulationsProblem(label, value, quoted);
        }
        if (!problem.empty()) {
            // Field counts from 1, so a fault in the second input gives 2. Returning here leaves
            // Inputs empty, and callers must look at Ok before reading them.
            verdict.Field = static_cast<int>(k) + 1;
            verdict.Key = input.Key;
            verdict.Message = problem;
            return verdict;
        }
        // A sample size is handed on as the whole number it was checked to be.
        values.push_back(input.Rule == InputRule::SampleSize || input.Rule == InputRule::Simulations ? std::trunc(value)
                                                                                                   : value);
    }
    verdict.Ok = true;
    verdict.Inputs = std::move(values);
    return verdict;
}

std::span<const InputDescription> SingleTaskInputs() { return kSingleTaskInputs; }

ComputeInputs ToComputeInputs(std::span<const double> v)
{
    // Needs at least four values and does not test for them. The cast to 32 bits fits because the
    // sample-size rule has already capped n at 2147483647.
    return {v[0], v[1], static_cast<std::int32_t>(v[2]), v[3]};
}

InputVerdict<ComputeInputs> CheckComputeInputs(const std::array<std::string, kComputeInputCount>& texts)
{
    const InputVerdict<> checked = CheckInputs(SingleTaskInputs(), texts);
    InputVerdict<ComputeInputs> verdict{checked.Ok, checked.Field, checked.Message, checked.Key};
    // The conversion must wait for Ok, since a rejected verdict carries an empty list and reading
    // v[0] from it would be out of bounds.
    if (checked.Ok) verdict.Inputs = ToComputeInputs(checked.Inputs);
    return verdict;
}

} // namespace tarnwick
