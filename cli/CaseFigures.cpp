/*
 * Lays out the figures of one case as texts in the order of kResultColumns. Only the position ties
 * a text to its column, so the order of the appends must follow that array: 7 Bayesian texts, 5
 * for z_cc and its limits, 4 for the t test, 4 for its interval and 1 error make 21. A group that
 * was not computed still fills its places with nullopt, which keeps later columns from shifting.
 */
#include "cli/CaseFigures.h"

#include "results/ReportText.h"

namespace tarnwick::cli {

// The order of this list is that of the first seven column names, with both two-sided limits ahead
// of the one-sided ones.
std::array<std::string, 7> BayesianTexts(const estimation::AbnormalityEstimate& e)
{
    ReportFigures f = FormatReportFigures(e.P, e.TwoSidedLower, e.TwoSidedUpper, e.OneSidedLower, e.OneSidedUpper, '.');
    return {std::move(f.OneTailedP),       std::move(f.TwoTailedP),       std::move(f.PointEstimatePct),
            std::move(f.TwoSidedLowerPct), std::move(f.TwoSidedUpperPct), std::move(f.OneSidedLowerPct),
            std::move(f.OneSidedUpperPct)};
}

std::vector<std::optional<std::string>> ResultTexts(const CaseFigures& f, const std::string& error)
{
    std::vector<std::optional<std::string>> texts;
    texts.reserve(kResultColumns.size());
    // `make` is called only when `present` is true. The callers below rely on this, since their
    // lambdas dereference pointers that are null when the group is absent.
    const auto add = [&](bool present, auto&& make) {
        if (present) texts.emplace_back(make());
        else texts.emplace_back(std::nullopt);
    };
    const auto figure = [](double value) { return FormatFigure(value, '.'); };
    const auto pValue = [](double value) { return FormatPValue(value, '.'); };

    if (f.Bayes) {
        for (std::string& text : BayesianTexts(*f.Bayes)) texts.emplace_back(std::move(text));
    } else {
        // The vector is still empty here, so this adds exactly seven nullopt entries.
        texts.resize(7);
    }
    add(f.Zcc.has_value(), [&] { return figure(*f.Zcc); });
    const EffectSizeLimits* z = f.EffectLimits ? &*f.EffectLimits : nullptr;
    add(z, [&] { return figure(z->TwoSidedLower); });
    add(z, [&] { return figure(z->TwoSidedUpper); });
    add(z, [&] { return figure(z->OneSidedLower); });
    add(z, [&] { return figure(z->OneSidedUpper); });
    const TTestResult* t = f.TTest ? &*f.TTest : nullptr;
    add(t, [&] { return figure(t->T); });
    add(t, [&] { return std::to_string(t->Df); });
    add(t, [&] { return pValue(t->OneTailedP); });
    add(t, [&] { return pValue(t->TwoTailedP); });
    const NoncentralInterval* ci = f.Interval ? &*f.Interval : nullptr;
    add(ci, [&] { return figure(ci->PctLower); });
    add(ci, [&] { return figure(ci->PctUpper); });
    add(ci, [&] { return figure(ci->EffectLower); });
    add(ci, [&] { return figure(ci->EffectUpper); });
    add(!error.empty(), [&] { return error; });
    return texts;
}

} // namespace tarnwick::cli
