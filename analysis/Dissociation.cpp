#include "analysis/Dissociation.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <new>

#include "distrib/UniformRandom.h"

namespace tarnwick::analysis {

namespace {

void AddFailure(std::string& text, const std::string& what)
{
    if (what.empty()) return;
    if (!text.empty()) text += "; ";
    text += what;
}

std::optional<double> IfFinite(long double value)
{
    const double v = static_cast<double>(value);
    if (std::isfinite(v)) return v;
    return std::nullopt;
}

long double OneTailed(long double P) { return P <= 0.5L ? P : 1 - P; }

} // namespace

Classification Classify(TaskEvidence a, TaskEvidence b, double differenceTwoTailedP)
{
    const bool impairedA = a.Below && a.OneTailedP < kAlpha;
    const bool impairedB = b.Below && b.OneTailedP < kAlpha;
    const bool different = differenceTwoTailedP < kAlpha;
    Classification c;
    c.Impaired = impairedA ? (impairedB ? ImpairedTasks::Both : ImpairedTasks::A)
                           : (impairedB ? ImpairedTasks::B : ImpairedTasks::None);
    if (different && impairedA != impairedB) c.Class = DissociationClass::Classical;
    else if (different && impairedA && impairedB) c.Class = DissociationClass::Strong;
    return c;
}

DissociationFigures ComputeDissociation(const DissociationInputs& in, unsigned threads, DissociationBuffers& buffers)
{
    DissociationFigures f;
    const long double za = (static_cast<long double>(in.ScoreA) - in.MeanA) / in.SDA;
    const long double zb = (static_cast<long double>(in.ScoreB) - in.MeanB) / in.SDB;
    f.Za = IfFinite(za);
    f.Zb = IfFinite(zb);
    if (f.Za && f.Zb) f.Zdcc = IfFinite((za - zb) / std::sqrt(2 * (1 - static_cast<long double>(in.R))));

    try {
        f.Udt = UnstandardisedDifferenceTest(in);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.ClassicalFailure, std::string("unstandardised difference test: ") + error.what());
    }
    try {
        f.Rsdt = RevisedStandardisedDifferenceTest(in);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.ClassicalFailure, std::string("revised standardised difference test: ") + error.what());
    }

    f.TaskA = ComputeCaseFigures({in.MeanA, in.SDA, in.N, in.ScoreA}, threads, buffers.Task);
    f.TaskB = ComputeCaseFigures({in.MeanB, in.SDB, in.N, in.ScoreB}, threads, buffers.Task);
    if (!f.TaskA.BayesFailure.empty()) AddFailure(f.BayesFailure, "task A: " + f.TaskA.BayesFailure);
    if (!f.TaskB.BayesFailure.empty()) AddFailure(f.BayesFailure, "task B: " + f.TaskB.BayesFailure);
    if (!f.TaskA.ClassicalFailure.empty()) AddFailure(f.ClassicalFailure, "task A: " + f.TaskA.ClassicalFailure);
    if (!f.TaskB.ClassicalFailure.empty()) AddFailure(f.ClassicalFailure, "task B: " + f.TaskB.ClassicalFailure);

    try {
        distrib::UniformStream stream;
        distrib::ScopedUniformStream scope(stream);
        f.Bsdt = BayesianStandardisedDifference(in, buffers.Difference, threads);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.BayesFailure, std::string("Bayesian standardised difference test: ") + error.what());
    }

    if (f.TaskA.TTest && f.TaskB.TTest && f.Rsdt) {
        const TTestResult &a = *f.TaskA.TTest, &b = *f.TaskB.TTest;
        f.ClassicalClass = Classify({a.OneTailedP, a.T < 0}, {b.OneTailedP, b.T < 0}, f.Rsdt->TwoTailedP);
    }
    if (f.TaskA.Bayes && f.TaskB.Bayes && f.Bsdt) {
        const long double pa = f.TaskA.Bayes->P, pb = f.TaskB.Bayes->P;
        f.BayesianClass = Classify({static_cast<double>(OneTailed(pa)), pa < 0.5L},
                                   {static_cast<double>(OneTailed(pb)), pb < 0.5L}, f.Bsdt->TwoTailedP);
    }
    return f;
}

std::string DissociationFailureText(const DissociationFigures& figures)
{
    std::string text;
    AddFailure(text, figures.BayesFailure);
    AddFailure(text, figures.ClassicalFailure);
    return text;
}

const char* ClassName(DissociationClass c)
{
    switch (c) {
    case DissociationClass::Classical: return "classical dissociation";
    case DissociationClass::Strong: return "strong dissociation";
    case DissociationClass::None: break;
    }
    return "none";
}

const char* ImpairedName(ImpairedTasks t)
{
    switch (t) {
    case ImpairedTasks::A: return "A";
    case ImpairedTasks::B: return "B";
    case ImpairedTasks::Both: return "both";
    case ImpairedTasks::None: break;
    }
    return "none";
}

std::vector<Field> DissociationFields(const DissociationFigures& f)
{
    const auto real = [](const std::optional<double>& v) -> FieldValue {
        if (v) return *v;
        return std::monostate{};
    };
    const auto whole = [](bool present, std::int64_t v) -> FieldValue {
        if (present) return v;
        return std::monostate{};
    };
    const auto of = [](const auto& optional, auto member) -> std::optional<double> {
        if (optional) return static_cast<double>((*optional).*member);
        return std::nullopt;
    };
    const auto classText = [](const std::optional<Classification>& c, bool impaired) -> FieldValue {
        if (!c) return std::monostate{};
        return std::string(impaired ? ImpairedName(c->Impaired) : ClassName(c->Class));
    };
    return {
        {"z_a", real(f.Za)},
        {"z_b", real(f.Zb)},
        {"z_dcc", real(f.Zdcc)},
        {"udt_t", real(of(f.Udt, &UnstandardisedDifference::T))},
        {"udt_df", whole(f.Udt.has_value(), f.Udt ? f.Udt->Df : 0)},
        {"udt_two_tailed_p", real(of(f.Udt, &UnstandardisedDifference::TwoTailedP))},
        {"rsdt_t", real(of(f.Rsdt, &RevisedStandardisedDifference::Psi))},
        {"rsdt_df", whole(f.Rsdt.has_value(), f.Rsdt ? f.Rsdt->Df : 0)},
        {"rsdt_two_tailed_p", real(of(f.Rsdt, &RevisedStandardisedDifference::TwoTailedP))},
        {"rsdt_pct_more_extreme", real(of(f.Rsdt, &RevisedStandardisedDifference::PctMoreExtreme))},
        {"bsdt_one_tailed_p", real(of(f.Bsdt, &BayesianDifference::OneTailedP))},
        {"bsdt_two_tailed_p", real(of(f.Bsdt, &BayesianDifference::TwoTailedP))},
        {"bsdt_z_dcc_lower", real(of(f.Bsdt, &BayesianDifference::ZdccLower))},
        {"bsdt_z_dcc_upper", real(of(f.Bsdt, &BayesianDifference::ZdccUpper))},
        {"bsdt_pct_below", real(of(f.Bsdt, &BayesianDifference::PctBelow))},
        {"bsdt_pct_below_lower", real(of(f.Bsdt, &BayesianDifference::PctBelowLower))},
        {"bsdt_pct_below_upper", real(of(f.Bsdt, &BayesianDifference::PctBelowUpper))},
        {"classical_classification", classText(f.ClassicalClass, false)},
        {"bayesian_classification", classText(f.BayesianClass, false)},
        {"classical_impaired_task", classText(f.ClassicalClass, true)},
        {"bayesian_impaired_task", classText(f.BayesianClass, true)},
    };
}

std::vector<Field> TaskFields(const CaseFigures& f)
{
    std::vector<Field> fields;
    const auto add = [&](const char* key, bool present, auto value) {
        if (present) fields.push_back({key, FieldValue(value)});
        else fields.push_back({key, FieldValue(std::monostate{})});
    };
    const estimation::AbnormalityEstimate* e = f.Bayes ? &*f.Bayes : nullptr;
    const long double oneTailed = e ? OneTailed(e->P) : 0;
    add("one_tailed_p", e, static_cast<double>(oneTailed));
    add("two_tailed_p", e, static_cast<double>(2 * oneTailed));
    add("point_estimate_pct", e, e ? static_cast<double>(100 * e->P) : 0.0);
    add("two_sided_lower_pct", e, e ? e->TwoSidedLower : 0.0);
    add("two_sided_upper_pct", e, e ? e->TwoSidedUpper : 0.0);
    add("one_sided_lower_pct", e, e ? e->OneSidedLower : 0.0);
    add("one_sided_upper_pct", e, e ? e->OneSidedUpper : 0.0);
    add("z_cc", f.Zcc.has_value(), f.Zcc.value_or(0.0));
    const EffectSizeLimits* z = f.EffectLimits ? &*f.EffectLimits : nullptr;
    add("z_cc_two_sided_lower", z, z ? z->TwoSidedLower : 0.0);
    add("z_cc_two_sided_upper", z, z ? z->TwoSidedUpper : 0.0);
    add("z_cc_one_sided_lower", z, z ? z->OneSidedLower : 0.0);
    add("z_cc_one_sided_upper", z, z ? z->OneSidedUpper : 0.0);
    const TTestResult* t = f.TTest ? &*f.TTest : nullptr;
    add("t", t, t ? t->T : 0.0);
    add("df", t, t ? t->Df : std::int64_t{0});
    add("t_one_tailed_p", t, t ? t->OneTailedP : 0.0);
    add("t_two_tailed_p", t, t ? t->TwoTailedP : 0.0);
    const NoncentralInterval* ci = f.Interval ? &*f.Interval : nullptr;
    add("t_two_sided_lower_pct", ci, ci ? ci->PctLower : 0.0);
    add("t_two_sided_upper_pct", ci, ci ? ci->PctUpper : 0.0);
    add("t_z_cc_two_sided_lower", ci, ci ? ci->EffectLower : 0.0);
    add("t_z_cc_two_sided_upper", ci, ci ? ci->EffectUpper : 0.0);
    return fields;
}

std::string FieldText(const FieldValue& value)
{
    if (const double* v = std::get_if<double>(&value)) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *v); // shortest round trip, '.'
        return std::string(buffer, result.ptr);
    }
    if (const std::int64_t* v = std::get_if<std::int64_t>(&value)) return std::to_string(*v);
    if (const std::string* v = std::get_if<std::string>(&value)) return *v;
    return {};
}

} // namespace tarnwick::analysis
