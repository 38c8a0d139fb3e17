// The worksheet's input checks: key filter, length rule, conversion of a field's text,
// range checks and the Compute order.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checks/InputChecks.h"
#include "results/Metrics_Papers.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;

// The four labels stand in the order of the worksheet's fields, so index 0 belongs to field 1 of
// an InputVerdict. MessageTextTest pins their wording with literals, and the other tests build
// their expected messages from these constants.
const std::string kMeanLabel = kInputCaptions[0];
const std::string kSDLabel = kInputCaptions[1];
const std::string kSizeLabel = kInputCaptions[2];
const std::string kScoreLabel = kInputCaptions[3];

// The text goes in as the message should quote it, already without the blanks around it. For the
// mean and "1e3" this gives "INPUT ERROR\r(  Mean of the control or normative sample:  1e3
// )\r\rEnter numeric data only."
std::string BadText(const std::string& label, const std::string& text)
{
    return "INPUT ERROR\r(  " + label + "  " + text + "  )\r\rEnter numeric data only.";
}

// Has two line breaks before the bracket and quotes no text, unlike BadText, which has one break
// there. The tests compare whole strings, so the number of \r characters matters.
std::string EmptyText(const std::string& label)
{
    return "INPUT ERROR\r\r(  " + label + "  )\r\rData have not been entered in this field.";
}

// Takes the value as a string because the message must show what was typed: "-0.000" has to come
// back with its sign and all its zeros, which formatting a double would not guarantee.
std::string SDText(const std::string& value)
{
    return "INPUT ERROR\r(  " + kSDLabel + "  " + value + "  )\rStandard deviations must have a positive value.";
}

std::string SizeText(const std::string& value)
{
    return "INPUT ERROR\r(  " + kSizeLabel + "  " + value +
           "  )\rThe value for sample size must be an integer greater than 2.";
}

// Records the beeps and warnings of the checks, in order.
class RecordingNotifier : public CheckNotifier {
public:
    // The prefix tells warnings from beeps in the one shared list, so a single vector comparison
    // checks the kind, the text and the order of the calls.
    void Warning(const std::string& text) override { events.push_back("warning:" + text); }
    void Beep() override { events.emplace_back("beep"); }
    std::vector<std::string> events;
};

class ChecksTest : public testing::Test {
protected:
    // Hands over the list and leaves an empty one behind, so each call returns what happened since
    // the call before. Loops depend on this: without the emptying, the second refused key would
    // show four events instead of two.
    std::vector<std::string> Events() { return std::exchange(notifier_.events, {}); }

    RecordingNotifier notifier_;
};

// Literal texts on purpose: the helpers above take their labels from kInputCaptions, so a changed
// caption would pass unnoticed through the tests that use them. Here it fails.
TEST(MessageTextTest, FixedTexts)
{
    EXPECT_STREQ(kNumericKeyMessage, "INPUT ERROR\r\rEnter numeric data only.");
    EXPECT_STREQ(kMaxLengthMessage, "Maximum length of input is 6 characters.");
    EXPECT_STREQ(kInputCaptions[0], "Mean of the control or normative sample:");
    EXPECT_STREQ(kInputCaptions[1], "Standard deviation for the control sample:");
    EXPECT_STREQ(kInputCaptions[2], "Sample size of the control sample:");
    EXPECT_STREQ(kInputCaptions[3], "Individual's test score:");
}

// A number may lack digits on one side of its point, as "5." and ".5" do, and may carry a leading
// minus.
TEST_F(ChecksTest, AcceptedTexts)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"-5", -5},         {"5.", 5},         {".5", 0.5},     {"10.0", 10},       {"0.1", 0.1},
        {"-.25", -0.25},    {"100", 100},      {"999999", 999999}, {"2.5", 2.5},   {"-1.5", -1.5},
        {"0", 0},           {"-0.", 0},
        // Blanks and tabs around a number are dropped: a padded column, a copied cell.
        {" 7 ", 7},         {" -70", -70},     {"85\t", 85},    {"\t \t-.5 ", -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FieldConversion conversion = ConvertInputField(c.text, kMeanLabel);
        EXPECT_FALSE(conversion.Error);
        // Compares exactly, so "0.1" must give the same double as the literal 0.1. For "-0." the
        // comparison with 0 holds whichever sign the zero has, as -0.0 equals 0.
        EXPECT_EQ(conversion.Value, c.value);
        // Text is the field without the blanks around it, but otherwise as typed: "10.0" stays
        // "10.0" though its value is 10. The range checks quote this string in their messages.
        EXPECT_EQ(conversion.Text, TrimInputBlanks(c.text));
    }
    EXPECT_TRUE(Events().empty());
}

// Each digit is one Extended step rounded to a double, the same bits with the x87 type and the
// software type. Every case below reads otherwise in another precision: with double steps
// (".00160"), with binary128 steps, as where long double is that ("5523.913391" ...), with an
// integer part beyond 64 bits, or with a divisor 10^place the C library's powl rounds.
TEST(NumberReaderTest, DigitsAreReadInExtendedOnEveryPlatform)
{
    // With the leading "0." and the 7 behind them these zeros make 7e-161, a value still well
    // inside the range of a double.
    const std::string places160(160, '0');
    // The expected values are hexadecimal literals, which name a double bit for bit. A decimal
    // literal would be converted by the compiler with its own rounding, and these cases are about
    // the last bits.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {".00160", 0x1.a36e2eb1c432dp-10},
        {"5523.913391", 0x1.593e9d3fe1976p+12},
        {"6774.135796515", 0x1.a7622c38f76d7p+12},
        {"7734.54239095972911551", 0x1.e368ada2249bp+12},
        {"628928593061643891715.4", 0x1.10c119b976ebep+69},
        {"0.000000000000000000000000000000000000000001234567", 0x1.b8821b12002d8p-140},
        {"0." + places160 + "7", 0x1.f7e0db3799aa2p-533}, // a product of exact powers of ten
        {"0." + std::string(5000, '0') + "1", 0}, // 10^5001 is beyond the format: the digit adds nothing
    };
    for (const auto& c : cases) {
        // Cut to 40 characters because the longest text has 5003.
        SCOPED_TRACE(c.text.substr(0, 40));
        const FieldConversion conversion = ConvertInputField(c.text, kMeanLabel);
        // An ASSERT leaves the whole test, so a text that is refused here also ends the cases
        // after it.
        ASSERT_FALSE(conversion.Error);
        // EXPECT_DOUBLE_EQ would not do: it accepts a difference of up to 4 units in the last
        // place, and a reader working in the wrong precision could pass.
        EXPECT_EQ(conversion.Value, c.value);
    }
}

TEST_F(ChecksTest, RejectedTextsShowTheBadTextMessage)
{
    // The message quotes the text after trimming, so " 1\t2 " is shown as "1\t2": the outer blanks
    // go, the inner tab stays. For " - " only the sign is left.
    const struct {
        const char* text;
        const char* quoted; // without the blanks around it
    } cases[] = {
        {"5-", "5-"}, {"--5", "--5"}, {"1.2.3", "1.2.3"}, {"1e3", "1e3"}, {"+5", "+5"}, {"1,5", "1,5"},
        {"abc", "abc"}, {"5 -", "5 -"},
        // A sign or a point is no number.
        {"-", "-"}, {"+", "+"}, {".", "."}, {"-.", "-."}, {" - ", "-"}, {"..", ".."},
        // Blanks inside a number are an error, not skipped.
        {"7 0", "7 0"}, {"- 100", "- 100"}, {" 1\t2 ", "1\t2"}, {"1 .5", "1 .5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FieldConversion conversion = ConvertInputField(c.text, kSDLabel);
        EXPECT_TRUE(conversion.Error);
        EXPECT_EQ(conversion.Message, BadText(kSDLabel, c.quoted));
    }
    EXPECT_TRUE(Events().empty()); // the conversion shows nothing; its caller does
}

TEST_F(ChecksTest, EmptyFieldShowsTheEmptyFieldMessage)
{
    const FieldConversion empty = ConvertInputField("", kMeanLabel);
    EXPECT_TRUE(empty.Error);
    EXPECT_EQ(empty.Message, EmptyText(kMeanLabel));
    EXPECT_EQ(ConvertInputField("", kScoreLabel).Message, EmptyText(kScoreLabel));
    // A field of nothing but blanks counts as empty, not as bad text, since nothing is left of it
    // after trimming.
    for (const char* blanks : {" ", "\t", "  \t "}) EXPECT_EQ(ConvertInputField(blanks, kMeanLabel).Message, EmptyText(kMeanLabel));
}

TEST_F(ChecksTest, PositiveStandardDeviation)
{
    // An empty string means that there is no problem. The limit is zero itself with no tolerance,
    // so 1e-300 passes. Each pair deduces const char* for its literal, which gives the list one
    // common type.
    for (const auto& [value, text] : {std::pair{1e-300, "1e-300"}, std::pair{15.0, "15"}, std::pair{2.0, "2"}})
        EXPECT_EQ(PositiveSDProblem(kSDLabel, value, text), "") << text;
    // The value is quoted as typed, not rounded to three decimals.
    for (const auto& [value, text] : {std::pair{0.0, "0"}, std::pair{-1.5, "-1.5"}, std::pair{-0.0, "-0.000"}})
        EXPECT_EQ(PositiveSDProblem(kSDLabel, value, text), SDText(text));
}

TEST_F(ChecksTest, SampleSize)
{
    // The text "x" is no number, yet nothing is reported: the check judges the value and needs the
    // text just for its message.
    for (double ok : {3.0, 4.0, 10.0, 999999.0}) EXPECT_EQ(SampleSizeProblem(kSizeLabel, ok, "x"), "") << ok;
    // Two conditions share one message: "2" is whole but not greater than 2, while "3.5" is
    // greater but not whole. "2.0004" and "2.9999" lie close to whole numbers and must neither be
    // rounded to them nor quoted in a rounded form.
    for (const char* typed : {"2", "2.5", "-3", "0", "3.5", "2.9999", "2.0004", ".5"}) {
        SCOPED_TRACE(typed);
        const FieldConversion c = ConvertInputField(typed, kSizeLabel);
        EXPECT_EQ(SampleSizeProblem(kSizeLabel, c.Value, c.Text), SizeText(typed));
    }
}

TEST_F(ChecksTest, MessagesQuoteTheTextWhateverTheDecimalSeparator)
{
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before the checks below run.
    enginetest::DecimalSeparatorScope comma(',');
    EXPECT_EQ(PositiveSDProblem(kSDLabel, -1.5, "-1.5"), SDText("-1.5"));
    EXPECT_EQ(SampleSizeProblem(kSizeLabel, 2.5, "2.5"), SizeText("2.5"));
    // The parser itself accepts only the point.
    EXPECT_EQ(ConvertInputField("2.5", kMeanLabel).Value, 2.5);
    // The comma is refused even while it is the decimal separator, so the same text is read the
    // same way under either setting.
    EXPECT_TRUE(ConvertInputField("2,5", kMeanLabel).Error);
}

TEST_F(ChecksTest, KeyFilter)
{
    // Accepted keys come back unchanged and leave no event. This filter looks at one key at a
    // time, so a second point or a minus in the middle passes here and is left to
    // ConvertInputField, which refuses "1.2.3" and "5-".
    for (char32_t key : {char32_t{8}, char32_t{9}, char32_t{13}, U'-', U'.', U'0', U'5', U'9'}) {
        EXPECT_EQ(FilterNumericKey(key, notifier_), key) << static_cast<int>(key);
        EXPECT_TRUE(IsNumericKey(key));
    }
    EXPECT_TRUE(Events().empty());
    // '/' and ':' are the characters just before '0' and just after '9', so they pin both ends of
    // the digit range.
    for (char32_t key : {U'a', U'E', U' ', U'+', U',', char32_t{22}, char32_t{3}, U'/', U':', U'\u00e9'}) {
        SCOPED_TRACE(static_cast<int>(key));
        // Zero stands for a refused key. IsNumericKey gives the same verdict without a notifier,
        // and the two must agree on each key.
        EXPECT_EQ(FilterNumericKey(key, notifier_), char32_t{0});
        EXPECT_FALSE(IsNumericKey(key));
        EXPECT_EQ(Events(), (std::vector<std::string>{"beep", std::string("warning:") + kNumericKeyMessage}));
    }
}

TEST_F(ChecksTest, LengthLimit)
{
    // Keeps the first six characters and drops the rest. The point counts as a character, so
    // "0.12345" with its seven becomes "0.1234".
    EXPECT_EQ(LimitInputLength("1234567", notifier_), "123456");
    EXPECT_EQ(Events(), (std::vector<std::string>{"beep", std::string("warning:") + kMaxLengthMessage}));
    EXPECT_EQ(LimitInputLength("0.12345", notifier_), "0.1234");
    // Reading the events also empties the list, so the check at the end covers just the three
    // texts that are short enough. Exactly six characters are still allowed.
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_EQ(LimitInputLength("", notifier_), "");
    EXPECT_EQ(LimitInputLength("123456", notifier_), "123456");
    EXPECT_EQ(LimitInputLength("-1.5", notifier_), "-1.5");
    EXPECT_TRUE(Events().empty());
}

TEST_F(ChecksTest, InsertedTextIsRefusedWholeOrPassesWithoutTheBlanksAroundIt)
{
    const struct {
        const char* text;
        // The optional keeps two outcomes apart that an empty string would merge: " \t" passes and
        // leaves nothing to insert, while "1 5" is refused and gives nullopt.
        std::optional<std::string> result;
        const char* message; // when refused
    } cases[] = {
        {"-12.5", "-12.5", nullptr}, {"15\n", "15", nullptr}, {"15\r\n", "15", nullptr}, {"", "", nullptr},
        {"1234567", "1234567", nullptr}, // the length is the field's to judge
        // A spreadsheet's copied cell: its tab, a line end, blanks around it.
        {"85\t", "85", nullptr}, {"85 ", "85", nullptr}, {" 15", "15", nullptr}, {"\t85\r\n", "85", nullptr},
        {"15\n\n", "15", nullptr}, {" \t", "", nullptr},
        {"1 5", std::nullopt, kNumericKeyMessage}, {"1\t5", std::nullopt, kNumericKeyMessage},
        {"1e3", std::nullopt, kNumericKeyMessage}, {"+5", std::nullopt, kNumericKeyMessage},
        {"\u00bd", std::nullopt, kNumericKeyMessage}, {"12,5a", std::nullopt, kNumericKeyMessage},
        // A decimal comma is told how to write the number.
        {"12,5", std::nullopt, kDecimalCommaMessage}, {"-0,25 ", std::nullopt, kDecimalCommaMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FilterInsertedText(c.text, notifier_), c.result);
        // A null message becomes "" first, because building a std::string from a null pointer is
        // undefined. In the accepted cases this vector is built but not compared. The refusal
        // "12,5a" gets the general message, since the comma is not its sole fault.
        const std::vector<std::string> refused{"beep", std::string("warning:") + (c.message ? c.message : "")};
        EXPECT_EQ(Events(), c.result ? std::vector<std::string>{} : refused);
    }
}

TEST_F(ChecksTest, InsertionLongerThanAFieldIsRefusedNotCut)
{
    // Six characters is the last length that fits. Unlike LimitInputLength this returns a verdict
    // and no shortened text: "1234567890" cut to "123456" would be a different number that looks
    // valid.
    EXPECT_TRUE(CheckInsertedLength("123456", notifier_));
    EXPECT_TRUE(CheckInsertedLength("", notifier_));
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(CheckInsertedLength("1234567890", notifier_));
    EXPECT_EQ(Events(), (std::vector<std::string>{"beep", std::string("warning:") + kMaxLengthMessage}));
}

TEST(IntegerPowerTest, PowersOfTen)
{
    // An exponent of zero gives 1. The base 3 shows that the function is not tied to powers of
    // ten.
    EXPECT_EQ(IntegerPower(10, 0), 1);
    EXPECT_EQ(IntegerPower(10, 1), 10);
    EXPECT_EQ(IntegerPower(10, 6), 1000000);
    EXPECT_EQ(IntegerPower(3, 4), 81);
}

TEST(ComputeInputsTest, FirstRejectionInFieldOrderWins)
{
    // Field counts from 1. The first row has a fault in all four fields and must report field 1;
    // later rows repair one field at a time, so the verdict moves to 2, 3 and 4.
    const struct {
        std::array<std::string, 4> texts;
        int field;
        std::string message;
    } cases[] = {
        {{"", "0", "2", ""}, 1, EmptyText(kMeanLabel)},
        {{"1e3", "0", "2", ""}, 1, BadText(kMeanLabel, "1e3")},
        {{"100", "0", "2", ""}, 2, SDText("0")},
        {{"100", " -0.0 ", "2", ""}, 2, SDText("-0.0")},
        {{"100", "-", "2", ""}, 2, BadText(kSDLabel, "-")},
        {{"100", "x", "2", ""}, 2, BadText(kSDLabel, "x")},
        {{"100", "", "2", ""}, 2, EmptyText(kSDLabel)},
        {{"100", "15", "2", ""}, 3, SizeText("2")},
        {{"100", "15", "3.5", "x"}, 3, SizeText("3.5")},
        {{"100", "15", "20", "."}, 4, BadText(kScoreLabel, ".")},
        {{"100", "15", "20", "- 100"}, 4, BadText(kScoreLabel, "- 100")},
        {{"100", "15", "20", ""}, 4, EmptyText(kScoreLabel)},
        {{"100", "15", "20", "7-0"}, 4, BadText(kScoreLabel, "7-0")},
    };
    for (const auto& c : cases) {
        // The trace names the field and the message, which together tell the cases apart.
        SCOPED_TRACE(testing::Message() << "field " << c.field << ": " << c.message);
        const InputVerdict v = CheckComputeInputs(c.texts);
        // Conversion comes before the range check within a field: "-" in the deviation gives the
        // bad text message, while "0" converts and then fails as not positive.
        EXPECT_FALSE(v.Ok);
        EXPECT_EQ(v.Field, c.field);
        EXPECT_EQ(v.Message, c.message);
    }
}

TEST(ComputeInputsTest, AcceptedInputs)
{
    InputVerdict v = CheckComputeInputs({"100", "15", "20", "70"});
    EXPECT_TRUE(v.Ok);
    // Field 0 means that no field was refused, which is why real fields count from 1.
    EXPECT_EQ(v.Field, 0);
    EXPECT_EQ(v.Inputs.Mean, 100);
    EXPECT_EQ(v.Inputs.SD, 15);
    EXPECT_EQ(v.Inputs.N, 20);
    EXPECT_EQ(v.Inputs.Score, 70);
    // Other spellings of valid numbers: "10.0" is a whole number for the sample size, since the
    // value is judged and not its spelling.
    v = CheckComputeInputs({"-.5", "0.001", "10.0", "5."});
    EXPECT_TRUE(v.Ok);
    EXPECT_EQ(v.Inputs.Mean, -0.5);
    EXPECT_EQ(v.Inputs.SD, 0.001);
    EXPECT_EQ(v.Inputs.N, 10);
    EXPECT_EQ(v.Inputs.Score, 5);
    // The same four numbers with blanks and tabs around them must give the same values. The
    // verdict is assigned anew, so nothing of the one before remains.
    v = CheckComputeInputs({" -.5", "0.001\t", " 10.0 ", "\t5."});
    EXPECT_TRUE(v.Ok);
    EXPECT_EQ(v.Inputs.Mean, -0.5);
    EXPECT_EQ(v.Inputs.SD, 0.001);
    EXPECT_EQ(v.Inputs.N, 10);
    EXPECT_EQ(v.Inputs.Score, 5);
}

TEST(CheckInputsTest, OneLoopChecksAnyListOfInputsByTheirRules)
{
    // A method with a list of inputs: three correlations, a size and a direction.
    const InputDescription inputs[] = {
        {"r12", "r12", "r12:", "", InputRule::Correlation},   {"r13", "r13", "r13:", "", InputRule::Correlation},
        {"r23", "r23", "r23:", "", InputRule::Correlation},   {"n", "n", "N:", "", InputRule::SampleSize},
        {"when", "when", "Direction:", "", InputRule::Direction, false, false},
    };
    // Field is the 1-based place in the list above, and 0 when all inputs pass. In the case with
    // "-1" and "x" both are bad, and the earlier one is reported. The correlation's limits are
    // themselves excluded, so -1 and 1.00 are refused.
    const struct {
        std::vector<std::string> texts;
        int field;
        std::string message;
    } cases[] = {
        {{"0.1", "-0.2", "0.3", "20.0", "High"}, 0, ""},
        {{"0.1", "-0.2", "0.3", "20", ""}, 0, ""}, // a blank direction is low
        {{"0.1", "-0.2", "0.3", "20"}, 0, ""},     // and so is one not given
        {{"0.1", "-1", "x", "20", ""}, 2,
         "INPUT ERROR\r(  r13:  -1  )\rThe correlation between the tasks must be greater than -1 and less than 1."},
        {{"0.1", "0.2", "0.3", "2.5", ""}, 4,
         "INPUT ERROR\r(  N:  2.5  )\rThe value for sample size must be an integer greater than 2."},
        {{"0.1", "0.2", "0.3", "20", "up"}, 5, "INPUT ERROR\r(  Direction:  up  )\rEnter low or high."},
        // Each rule quotes the text as typed, without the blanks around it.
        {{"0.1", " 1.00 ", "0.3", "20", ""}, 2,
         "INPUT ERROR\r(  r13:  1.00  )\rThe correlation between the tasks must be greater than -1 and less than 1."},
        {{"0.1", "0.2", "0.3", "20", "\tup "}, 5, "INPUT ERROR\r(  Direction:  up  )\rEnter low or high."},
    };
    for (const auto& c : cases) {
        const InputVerdict v = CheckInputs(inputs, c.texts);
        EXPECT_EQ(v.Field, c.field) << c.texts.back();
        EXPECT_EQ(v.Message, c.message);
        EXPECT_EQ(v.Ok, c.field == 0);
    }
    // The accepted values come out in the order of the descriptions, each as a double. " high " is
    // trimmed and becomes 1, and "20.0" becomes 20.
    const InputVerdict v = CheckInputs(inputs, std::vector<std::string>{"0.1", "-0.2", "0.3", "20.0", " high "});
    EXPECT_EQ(v.Inputs, (std::vector<double>{0.1, -0.2, 0.3, 20, 1}));
}

TEST(CheckInputsTest, APowersAlphaTargetAndSimulationsHaveTheirRules)
{
    const InputDescription inputs[] = {
        {"alpha", "alpha", "Alpha:", "", InputRule::Probability},
        {"target_power", "target-power", "Target power:", "", InputRule::Probability},
        {"n", "n", "N:", "", InputRule::SampleSize},
        {"simulations", "simulations", "Simulations:", "", InputRule::Simulations},
    };
    // Alpha and the target power share InputRule::Probability, so this one sentence serves both
    // and just the caption in front of it differs.
    const std::string alpha = "The value must be greater than 0 and less than 1.";
    const std::string sims = "The number of simulations must be a whole number from 1 to 100000000.";
    // Both limits of a probability are excluded: "0" and "1.0" fail. Both limits of the
    // simulations are included: 1 and 100000000 pass, 0 and 100000001 fail.
    const struct {
        std::vector<std::string> texts;
        int field;
        std::string message;
    } cases[] = {
        {{"0.05", "0.8", "3", "100000000"}, 0, ""},
        {{"0.999", "0.001", "20", "1"}, 0, ""},
        {{"0", "0.8", "20", "1000"}, 1, "INPUT ERROR\r(  Alpha:  0  )\r" + alpha},
        {{"1.0", "0.8", "20", "1000"}, 1, "INPUT ERROR\r(  Alpha:  1.0  )\r" + alpha},
        {{"-0.05", "0.8", "20", "1000"}, 1, "INPUT ERROR\r(  Alpha:  -0.05  )\r" + alpha},
        {{"0.05", "1", "20", "1000"}, 2, "INPUT ERROR\r(  Target power:  1  )\r" + alpha},
        {{"0.05", "0.8", "2", "1000"}, 3,
         "INPUT ERROR\r(  N:  2  )\rThe value for sample size must be an integer greater than 2."},
        {{"0.05", "0.8", "20", "100000001"}, 4, "INPUT ERROR\r(  Simulations:  100000001  )\r" + sims},
        {{"0.05", "0.8", "20", "0"}, 4, "INPUT ERROR\r(  Simulations:  0  )\r" + sims},
        {{"0.05", "0.8", "20", "10.5"}, 4, "INPUT ERROR\r(  Simulations:  10.5  )\r" + sims},
    };
    for (const auto& c : cases) {
        const InputVerdict v = CheckInputs(inputs, c.texts);
        EXPECT_EQ(v.Field, c.field) << c.texts[0] << " " << c.texts[3];
        EXPECT_EQ(v.Message, c.message);
    }
    // A whole number may be written with a point and zeros, so "5000.0" is accepted as 5000 where
    // "10.5" is refused.
    EXPECT_EQ(CheckInputs(inputs, std::vector<std::string>{"0.05", "0.8", "20.0", "5000.0"}).Inputs,
              (std::vector<double>{0.05, 0.8, 20, 5000}));
}

TEST(CheckInputsTest, AChoiceTakesOneOfItsWordsAsItsIndex)
{
    const InputDescription inputs[] = {
        {"alternative", "alternative", "Alternative:", "", InputRule::Choice, false, false, nullptr,
         "less|greater|two-sided"},
        {"test", "test", "Test:", "", InputRule::Choice, false, false, nullptr, "classical|bayesian"},
    };
    // A word is matched whole, in any case and without the blanks around it: " Two-Sided\t" is
    // index 2 of "less|greater|two-sided". "two sided" lacks the hyphen and is refused. The
    // message lists the same words, with "or" before the last.
    const struct {
        std::vector<std::string> texts;
        int field;
        std::string message;
        std::vector<double> values;
    } cases[] = {
        {{"", ""}, 0, "", {0, 0}}, // blank: the first word
        {{" Two-Sided\t", "BAYESIAN"}, 0, "", {2, 1}},
        {{"greater", "classical"}, 0, "", {1, 0}},
        {{"two sided", ""}, 1, "INPUT ERROR\r(  Alternative:  two sided  )\rEnter less, greater or two-sided.", {}},
        {{"less", " exact "}, 2, "INPUT ERROR\r(  Test:  exact  )\rEnter classical or bayesian.", {}},
    };
    for (const auto& c : cases) {
        const InputVerdict v = CheckInputs(inputs, c.texts);
        EXPECT_EQ(v.Field, c.field) << c.texts[0];
        EXPECT_EQ(v.Message, c.message);
        // A refusal leaves no values at all, not even those of the inputs before it: "less" is
        // valid, but " exact " behind it makes the result empty.
        EXPECT_EQ(v.Inputs, c.values);
    }
}

} // namespace
