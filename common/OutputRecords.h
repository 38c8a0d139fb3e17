#pragma once
// What a method gives back: its outputs as fields (key, kind, caption, value), and the two
// records most outputs come in, an interval (lower, upper, level, sides) and a test result
// (statistic, df, p, alternative), as a classical test's result record holds them. The records
// turn into fields under the one key grammar, so every method names the same quantity alike:
//
//   [<part>_]<quantity>[_<sides>_<bound>]
//
// <quantity> says what the figure is (one_tailed_p, pct_below, z_cc, t, df ...), <sides> is
// two_sided or one_sided and <bound> lower or upper for a limit of it, and <part> names which of
// a method's tests or tasks it belongs to when the method has more than one (t, udt, rsdt, bsdt,
// task_a, task_b). docs/design.md lists every key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/NumberFormat.h"

namespace tarnwick {

// A figure at full precision: missing, a real (a double, or a probability kept at the
// extended precision it was computed in), a whole number or a text.
using FieldValue = std::variant<std::monostate, long double, std::int64_t, std::string>;

// One output of a method: its key (JSON key and batch column), its kind (and so how it prints,
// with its unit), how a report names it, and its value. A method's outputs in order are its
// output description: the columns, the JSON, the printed texts and the reports' figure lines
// all read them.
struct Field {
    std::string Key;
    OutputKind Kind;
    // As it reads inside a report's sentence ("one-tailed probability"); a line that opens with
    // it capitalises the first letter.
    std::string Caption;
    FieldValue Value;
};

// Which limits an interval holds: the two limits of one two-sided interval, or the limit of
// each one-sided interval (the lower of [L, inf), the upper of (-inf, U]) at the same level.
enum class Sides { TwoSided, OneSided };

// An interval on one quantity; both limits are missing together.
struct IntervalRecord {
    std::optional<long double> Lower, Upper;
    double Level = 0.95;
    Sides Side = Sides::TwoSided;
};

// What a test's p value is the probability of: the tail beyond the observation on its own side
// (the two-tailed p is then twice it), or both tails only.
enum class Alternative { OneTailed, TwoSided };

// One test's result; a part not computed is missing.
struct TestRecord {
    std::optional<long double> Statistic;
    std::optional<std::int64_t> Df;
    std::optional<long double> P; // of the alternative
    Alternative Alt = Alternative::OneTailed;
};

// The tail beyond an observation from the proportion P below it: P when P <= 0.5, else 1 - P.
template <class Real>
Real OneTailedFromBelow(Real P)
{
    return P <= 0.5L ? P : 1 - P;
}

// "two_sided" or "one_sided".
const char* SidesName(Sides sides);

// The key of a limit: "<quantity>_<sides>_lower" or "..._upper".
std::string LimitKey(std::string_view quantity, Sides sides, bool upper);

// A real when present, else missing.
FieldValue RealValue(const std::optional<long double>& value);

// The fields of an interval: its lower limit, then its upper, under LimitKey(quantity, ...).
void AddInterval(std::vector<Field>& fields, std::string_view quantity, OutputKind kind, const IntervalRecord& interval,
                 std::string lowerCaption, std::string upperCaption);

// The fields of a test: `statisticKey` and `dfKey` (each when given), then
// `<prefix>one_tailed_p` (a one-tailed test) and `<prefix>two_tailed_p`.
struct TestCaptions {
    std::string Statistic = "t";
    std::string OneTailed = "one-tailed probability";
    std::string TwoTailed = "two-tailed probability";
};
void AddTest(std::vector<Field>& fields, std::string_view prefix, const char* statisticKey, const char* dfKey,
             const TestRecord& test, const TestCaptions& captions = {});

// The field under `key`, or null.
const Field* FindField(const std::vector<Field>& fields, std::string_view key);

// A value as text: shortest round-trip digits of the double with '.', the whole number, the
// text, "" when missing.
std::string FieldText(const FieldValue& value);

// A field as printed: a real by its kind (FormatOutputNumber), a whole number, the text;
// nothing when missing.
std::optional<std::string> PrintedText(const Field& field, char separator);

} // namespace tarnwick
