#include "analysis/Dissociation.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <new>

#include "analysis/CovariateTests.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::analysis {

namespace {

void AddFailure(std::string& text, const std::string& what)
{
    if (what.empty()) return;
    if (!text.empty()) text += "; ";
    text += what;
}

std::optional<double> IfFinite(Extended value)
{
    const double v = static_cast<double>(value);
    if (std::isfinite(v)) return v;
    return std::nullopt;
}

Extended OneTailed(Extended P) { return P <= 0.5L ? P : 1 - P; }

// Whether a score below (`below`) or above the controls' mean lies on the task's impaired side.
bool OnImpairedSide(ImpairedWhen when, bool below, bool above) { return when == ImpairedWhen::Low ? below : above; }

} // namespace

Classification Classify(TaskEvidence a, TaskEvidence b, double differenceTwoTailedP)
{
    const bool impairedA = a.ImpairedSide && a.OneTailedP < kAlpha;
    const bool impairedB = b.ImpairedSide && b.OneTailedP < kAlpha;
    const bool different = differenceTwoTailedP < kAlpha;
    Classification c;
    c.Impaired = impairedA ? (impairedB ? ImpairedTasks::Both : ImpairedTasks::A)
                           : (impairedB ? ImpairedTasks::B : ImpairedTasks::None);
    if (different && impairedA != impairedB) c.Class = DissociationClass::Classical;
    else if (different && impairedA && impairedB) c.Class = DissociationClass::Strong;
    return c;
}

DissociationFigures ComputeDissociation(const DissociationInputs& in, unsigned threads, DissociationBuffers& buffers,
                                        estimation::Precision precision, estimation::VariateReuse reuse)
{
    DissociationFigures f;
    f.ImpairedA = in.ImpairedA;
    f.ImpairedB = in.ImpairedB;
    const Extended za = (static_cast<Extended>(in.ScoreA) - in.MeanA) / in.SDA;
    const Extended zb = (static_cast<Extended>(in.ScoreB) - in.MeanB) / in.SDB;
    f.Za = IfFinite(za);
    f.Zb = IfFinite(zb);
    if (f.Za && f.Zb) f.Zdcc = IfFinite((za - zb) / xmath::sqrt(2 * (1 - static_cast<Extended>(in.R))));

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

    f.TaskA = ComputeCaseFigures({in.MeanA, in.SDA, in.N, in.ScoreA}, threads, buffers.Task, precision, reuse);
    f.TaskB = ComputeCaseFigures({in.MeanB, in.SDB, in.N, in.ScoreB}, threads, buffers.Task, precision, reuse);
    if (!f.TaskA.BayesFailure.empty()) AddFailure(f.BayesFailure, "task A: " + f.TaskA.BayesFailure);
    if (!f.TaskB.BayesFailure.empty()) AddFailure(f.BayesFailure, "task B: " + f.TaskB.BayesFailure);
    if (!f.TaskA.ClassicalFailure.empty()) AddFailure(f.ClassicalFailure, "task A: " + f.TaskA.ClassicalFailure);
    if (!f.TaskB.ClassicalFailure.empty()) AddFailure(f.ClassicalFailure, "task B: " + f.TaskB.ClassicalFailure);

    f.PriorUsed = in.Prior;
    // The calibrated prior's inverse-Wishart has n - 2 df, its Bartlett factor a chi-square on n - 3.
    if (in.Prior == Prior::Calibrated && in.N < 4) {
        f.BsdtUnavailable = "the calibrated prior needs a control sample of at least 4; with n = " +
                            std::to_string(in.N) + " choose the standard prior";
    } else {
        try {
            distrib::UniformStream stream;
            distrib::ScopedUniformStream scope(stream);
            estimation::DriverOptions options;
            options.Threads = threads;
            options.Precision = precision;
            options.Reuse = reuse;
            f.Bsdt = in.Prior == Prior::Standard ? BayesianStandardisedDifference(in, buffers.Difference, options)
                                                 : CalibratedStandardisedDifference(in, buffers.Difference, options);
        } catch (const std::bad_alloc&) {
            throw; // no figure of this case: its caller says so
        } catch (const std::exception& error) {
            AddFailure(f.BayesFailure, std::string("Bayesian standardised difference test: ") + error.what());
        }
    }

    if (f.TaskA.TTest && f.TaskB.TTest && f.Rsdt) {
        const TTestResult &a = *f.TaskA.TTest, &b = *f.TaskB.TTest;
        f.ClassicalClass = Classify({a.OneTailedP, OnImpairedSide(in.ImpairedA, a.T < 0, a.T > 0)},
                                    {b.OneTailedP, OnImpairedSide(in.ImpairedB, b.T < 0, b.T > 0)},
                                    f.Rsdt->TwoTailedP);
    }
    if (f.TaskA.Bayes && f.TaskB.Bayes && f.Bsdt) {
        const Extended pa = f.TaskA.Bayes->P, pb = f.TaskB.Bayes->P;
        f.BayesianClass =
            Classify({static_cast<double>(OneTailed(pa)), OnImpairedSide(in.ImpairedA, pa < 0.5L, pa > 0.5L)},
                     {static_cast<double>(OneTailed(pb)), OnImpairedSide(in.ImpairedB, pb < 0.5L, pb > 0.5L)},
                     f.Bsdt->TwoTailedP);
    }
    return f;
}

std::string DissociationFailureText(const DissociationFigures& figures)
{
    std::string text;
    if (!figures.BsdtUnavailable.empty())
        AddFailure(text, "Bayesian standardised difference test: " + figures.BsdtUnavailable);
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
    constexpr OutputKind P = OutputKind::Probability, Figure = OutputKind::Figure, Pct = OutputKind::Percentage,
                         Count = OutputKind::Count, Class = OutputKind::Classification, Text = OutputKind::Text;
    const auto real = [](const std::optional<double>& v) -> FieldValue {
        if (v) return static_cast<Extended>(*v);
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
        {"z_a", Figure, "task A z", real(f.Za)},
        {"z_b", Figure, "task B z", real(f.Zb)},
        {"z_dcc", Figure, "point estimate of the standardised difference (z_dcc)", real(f.Zdcc)},
        {"udt_t", Figure, "t", real(of(f.Udt, &UnstandardisedDifference::T))},
        {"udt_df", Count, "df", whole(f.Udt.has_value(), f.Udt ? f.Udt->Df : 0)},
        {"udt_two_tailed_p", P, "two-tailed probability", real(of(f.Udt, &UnstandardisedDifference::TwoTailedP))},
        {"rsdt_t", Figure, "t", real(of(f.Rsdt, &RevisedStandardisedDifference::Psi))},
        {"rsdt_df", Count, "df", whole(f.Rsdt.has_value(), f.Rsdt ? f.Rsdt->Df : 0)},
        {"rsdt_two_tailed_p", P, "two-tailed probability",
         real(of(f.Rsdt, &RevisedStandardisedDifference::TwoTailedP))},
        {"rsdt_pct_more_extreme", Pct, "percentage of control population expected to show a more extreme difference",
         real(of(f.Rsdt, &RevisedStandardisedDifference::PctMoreExtreme))},
        {"bsdt_one_tailed_p", P, "one-tailed probability", real(of(f.Bsdt, &BayesianDifference::OneTailedP))},
        {"bsdt_two_tailed_p", P, "two-tailed probability", real(of(f.Bsdt, &BayesianDifference::TwoTailedP))},
        {"bsdt_z_dcc_lower", Figure, "95% lower credible limit on the standardised difference",
         real(of(f.Bsdt, &BayesianDifference::ZdccLower))},
        {"bsdt_z_dcc_upper", Figure, "95% upper credible limit on the standardised difference",
         real(of(f.Bsdt, &BayesianDifference::ZdccUpper))},
        {"bsdt_pct_below", Pct,
         "Bayesian point estimate of percentage of control population with a difference below the patient's",
         real(of(f.Bsdt, &BayesianDifference::PctBelow))},
        {"bsdt_pct_below_lower", Pct, "95% lower credible limit on the percentage",
         real(of(f.Bsdt, &BayesianDifference::PctBelowLower))},
        {"bsdt_pct_below_upper", Pct, "95% upper credible limit on the percentage",
         real(of(f.Bsdt, &BayesianDifference::PctBelowUpper))},
        {"bsdt_prior", Text, "prior", FieldValue(std::string(PriorName(f.PriorUsed)))},
        {"classical_classification", Class, "classical classification", classText(f.ClassicalClass, false)},
        {"bayesian_classification", Class, "Bayesian classification", classText(f.BayesianClass, false)},
        {"classical_impaired_task", Text, "impaired task (classical)", classText(f.ClassicalClass, true)},
        {"bayesian_impaired_task", Text, "impaired task (Bayesian)", classText(f.BayesianClass, true)},
    };
}

std::vector<Field> TaskFields(const CaseFigures& f)
{
    std::vector<Field> fields;
    const auto add = [&](const char* key, OutputKind kind, const char* caption, bool present, auto value) {
        if (present) fields.push_back({key, kind, caption, FieldValue(value)});
        else fields.push_back({key, kind, caption, FieldValue(std::monostate{})});
    };
    constexpr OutputKind P = OutputKind::Probability, Figure = OutputKind::Figure, Pct = OutputKind::Percentage,
                         Count = OutputKind::Count;
    const estimation::AbnormalityEstimate* e = f.Bayes ? &*f.Bayes : nullptr;
    // The p values and 100 P at extended precision, from P.
    const Extended oneTailed = e ? OneTailed(e->P) : 0;
    const auto real = [](double v) { return static_cast<Extended>(v); };
    add("one_tailed_p", P, "one-tailed probability", e, oneTailed);
    add("two_tailed_p", P, "two-tailed probability", e, 2 * oneTailed);
    add("point_estimate_pct", Pct, "percentage of control population falling below patient's score", e,
        e ? 100 * e->P : 0.0L);
    add("two_sided_lower_pct", Pct, "95% lower credible limit on the percentage", e, real(e ? e->TwoSidedLower : 0.0));
    add("two_sided_upper_pct", Pct, "95% upper credible limit on the percentage", e, real(e ? e->TwoSidedUpper : 0.0));
    add("one_sided_lower_pct", Pct, "95% (one-sided) lower credible limit on the percentage", e,
        real(e ? e->OneSidedLower : 0.0));
    add("one_sided_upper_pct", Pct, "95% (one-sided) upper credible limit on the percentage", e,
        real(e ? e->OneSidedUpper : 0.0));
    add("z_cc", Figure, "point estimate of the effect size (z_cc)", f.Zcc.has_value(), real(f.Zcc.value_or(0.0)));
    const EffectSizeLimits* z = f.EffectLimits ? &*f.EffectLimits : nullptr;
    add("z_cc_two_sided_lower", Figure, "95% lower credible limit on the effect size", z,
        real(z ? z->TwoSidedLower : 0.0));
    add("z_cc_two_sided_upper", Figure, "95% upper credible limit on the effect size", z,
        real(z ? z->TwoSidedUpper : 0.0));
    add("z_cc_one_sided_lower", Figure, "95% (one-sided) lower credible limit on the effect size", z,
        real(z ? z->OneSidedLower : 0.0));
    add("z_cc_one_sided_upper", Figure, "95% (one-sided) upper credible limit on the effect size", z,
        real(z ? z->OneSidedUpper : 0.0));
    const TTestResult* t = f.TTest ? &*f.TTest : nullptr;
    add("t", Figure, "t", t, real(t ? t->T : 0.0));
    add("df", Count, "df", t, t ? t->Df : std::int64_t{0});
    add("t_one_tailed_p", P, "one-tailed probability", t, real(t ? t->OneTailedP : 0.0));
    add("t_two_tailed_p", P, "two-tailed probability", t, real(t ? t->TwoTailedP : 0.0));
    const NoncentralInterval* ci = f.Interval ? &*f.Interval : nullptr;
    add("t_two_sided_lower_pct", Pct, "95% lower confidence limit on the percentage", ci, real(ci ? ci->PctLower : 0.0));
    add("t_two_sided_upper_pct", Pct, "95% upper confidence limit on the percentage", ci, real(ci ? ci->PctUpper : 0.0));
    add("t_z_cc_two_sided_lower", Figure, "95% lower confidence limit on the effect size", ci,
        real(ci ? ci->EffectLower : 0.0));
    add("t_z_cc_two_sided_upper", Figure, "95% upper confidence limit on the effect size", ci,
        real(ci ? ci->EffectUpper : 0.0));
    return fields;
}

std::string FieldText(const FieldValue& value)
{
    if (const Extended* v = std::get_if<Extended>(&value)) {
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
    if (const Extended* v = std::get_if<Extended>(&field.Value))
        return FormatOutputNumber(field.Kind, *v, separator);
    return FieldText(field.Value);
}

} // namespace tarnwick::analysis
