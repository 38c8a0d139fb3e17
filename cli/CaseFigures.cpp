#include "cli/CaseFigures.h"

#include "common/NumberFormat.h"
#include "results/ReportText.h"

namespace tarnwick::cli {

std::array<std::string, 7> BayesianTexts(const estimation::AbnormalityEstimate& e)
{
    const long double oneTailed = OneTailedP(e.P);
    return {FormatFixed(oneTailed, 7, '.'),           FormatFixed(oneTailed * 2, 7, '.'),
            FormatFixed(e.P * 100, 4, '.'),           FormatFixed(e.TwoSidedLower, 4, '.'),
            FormatFixed(e.TwoSidedUpper, 4, '.'),     FormatFixed(e.OneSidedLower, 4, '.'),
            FormatFixed(e.OneSidedUpper, 4, '.')};
}

std::vector<std::optional<std::string>> ResultTexts(const CaseFigures& f, const std::string& error)
{
    std::vector<std::optional<std::string>> texts;
    texts.reserve(kResultColumns.size());
    const auto add = [&](bool present, auto&& make) {
        if (present) texts.emplace_back(make());
        else texts.emplace_back(std::nullopt);
    };
    const auto fixed = [](double value, int decimals) { return FormatFixed(value, decimals, '.'); };

    if (f.Bayes) {
        for (std::string& text : BayesianTexts(*f.Bayes)) texts.emplace_back(std::move(text));
    } else {
        texts.resize(7);
    }
    add(f.Zcc.has_value(), [&] { return fixed(*f.Zcc, 4); });
    const EffectSizeLimits* z = f.EffectLimits ? &*f.EffectLimits : nullptr;
    add(z, [&] { return fixed(z->TwoSidedLower, 4); });
    add(z, [&] { return fixed(z->TwoSidedUpper, 4); });
    add(z, [&] { return fixed(z->OneSidedLower, 4); });
    add(z, [&] { return fixed(z->OneSidedUpper, 4); });
    const TTestResult* t = f.TTest ? &*f.TTest : nullptr;
    add(t, [&] { return fixed(t->T, 4); });
    add(t, [&] { return std::to_string(t->Df); });
    add(t, [&] { return fixed(t->OneTailedP, 7); });
    add(t, [&] { return fixed(t->TwoTailedP, 7); });
    const NoncentralInterval* ci = f.Interval ? &*f.Interval : nullptr;
    add(ci, [&] { return fixed(ci->PctLower, 4); });
    add(ci, [&] { return fixed(ci->PctUpper, 4); });
    add(ci, [&] { return fixed(ci->EffectLower, 4); });
    add(ci, [&] { return fixed(ci->EffectUpper, 4); });
    add(!error.empty(), [&] { return error; });
    return texts;
}

} // namespace tarnwick::cli
