/*
 * Turns result records into lists of Field and reads fields back as text. AddInterval and AddTest
 * append to the caller's vector in a fixed order and keep a part not computed as a missing value,
 * so the keys do not depend on which figures exist. FieldText gives full precision, PrintedText
 * the rounded form.
 */
#include "common/OutputRecords.h"

#include <charconv>

namespace tarnwick {

const char* SidesName(Sides sides) { return sides == Sides::OneSided ? "one_sided" : "two_sided"; }

std::string LimitKey(std::string_view quantity, Sides sides, bool upper)
{
    return std::string(quantity) + "_" + SidesName(sides) + (upper ? "_upper" : "_lower");
}

FieldValue RealValue(const std::optional<long double>& value)
{
    if (value) return *value;
    return std::monostate{};
}

void AddInterval(std::vector<Field>& fields, std::string_view quantity, OutputKind kind, const IntervalRecord& interval,
                 std::string lowerCaption, std::string upperCaption)
{
    fields.push_back({LimitKey(quantity, interval.Side, false), kind, std::move(lowerCaption), RealValue(interval.Lower)});
    fields.push_back({LimitKey(quantity, interval.Side, true), kind, std::move(upperCaption), RealValue(interval.Upper)});
}

void AddTest(std::vector<Field>& fields, std::string_view prefix, const char* statisticKey, const char* dfKey,
             const TestRecord& test, const TestCaptions& captions)
{
    const std::string p(prefix);
    // The prefix goes on the p keys alone; statisticKey and dfKey must come in complete, and null
    // leaves the field out.
    if (statisticKey) fields.push_back({statisticKey, OutputKind::Figure, captions.Statistic, RealValue(test.Statistic)});
    if (dfKey) {
        FieldValue df;
        if (test.Df) df = *test.Df;
        fields.push_back({dfKey, OutputKind::Count, "df", df});
    }
    if (test.Alt == Alternative::OneTailed) {
        fields.push_back({p + "one_tailed_p", OutputKind::Probability, captions.OneTailed, RealValue(test.P)});
        std::optional<long double> twoTailed;
        // P has to be the smaller tail, as OneTailedFromBelow gives it: a proportion of 0.97 below
        // leaves 0.03, doubled to 0.06.
        if (test.P) twoTailed = 2 * *test.P;
        fields.push_back({p + "two_tailed_p", OutputKind::Probability, captions.TwoTailed, RealValue(twoTailed)});
    } else {
        fields.push_back({p + "two_tailed_p", OutputKind::Probability, captions.TwoTailed, RealValue(test.P)});
    }
}

const Field* FindField(const std::vector<Field>& fields, std::string_view key)
{
    // The first match wins. The pointer leads into the vector, so adding fields later can
    // invalidate it.
    for (const Field& field : fields)
        if (field.Key == key) return &field;
    return nullptr;
}

std::string FieldText(const FieldValue& value)
{
    if (const long double* v = std::get_if<long double>(&value)) {
        // The shortest form of a double takes at most 24 characters. No terminating null is
        // written, so the end comes from result.ptr.
        char buffer[32];
        // Shortest round trip of the double, '.'.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(*v));
        return std::string(buffer, result.ptr);
    }
    if (const std::int64_t* v = std::get_if<std::int64_t>(&value)) return std::to_string(*v);
    if (const std::string* v = std::get_if<std::string>(&value)) return *v;
    return {};
}

std::optional<std::string> PrintedText(const Field& field, char separator)
{
    if (std::holds_alternative<std::monostate>(field.Value)) return std::nullopt;
    if (const long double* v = std::get_if<long double>(&field.Value))
        return FormatOutputNumber(field.Kind, *v, separator);
    // A whole number ignores Kind: 12 prints as "12" even as a Figure, where a real prints
    // "12.0000".
    return FieldText(field.Value);
}

} // namespace tarnwick
