/*
 * Computes the figures of one two-task case, classifies its dissociation by the classical and by
 * the Bayesian tests, and turns the results into keyed output fields. ComputeDissociation gathers
 * z scores, difference tests and single-task figures in optionals; one that fails stays empty and
 * its reason goes into a failure text. Classify then runs once per family, but only where that
 * family's three tests all gave a figure. The field functions and DissociationFailureText read the
 * finished struct and run no test. The random stream is shared state: the tasks draw from copies
 * of its starting position, the difference test from the stream itself.
 */
#include "analysis/Dissociation.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <new>

#include "analysis/CovariateAbnormality.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::analysis {

namespace {

// An empty `what` adds neither text nor separator, so callers may pass a failure text without
// testing it first. Adding "x" and then "y" to an empty text gives "x; y".
void AddFailure(std::string& text, const std::string& what)
{
    if (what.empty()) return;
    if (!text.empty()) text += "; ";
    text += what;
}

// The test comes after the narrowing, so a value that only becomes infinite as a double is dropped
// as well.
std::optional<double> IfFinite(Extended value)
{
    const double v = static_cast<double>(value);
    if (std::isfinite(v)) return v;
    return std::nullopt;
}


// Whether a score below (`below`) or above the controls' mean lies on the task's impaired side.
bool OnImpairedSide(ImpairedWhen when, bool below, bool above) { return when == ImpairedWhen::Low ? below : above; }

} // namespace

// With p = 0.01 for A and 0.20 for B, both on their impaired side, and a difference p of 0.03, the
// result is Classical with task A impaired. Were B's p 0.04, it would be Strong with both
// impaired.
Classification Classify(TaskEvidence a, TaskEvidence b, double differenceTwoTailedP)
{
    // A small p alone is not enough, because a score far out on the good side has a small
    // one-tailed p too. The comparison is strict: p = 0.05 exactly does not count as impaired.
    const bool impairedA = a.ImpairedSide && a.OneTailedP < kAlpha;
    const bool impairedB = b.ImpairedSide && b.OneTailedP < kAlpha;
    const bool different = differenceTwoTailedP < kAlpha;
    Classification c;
    // The impaired tasks are recorded whether or not the difference is significant, so Impaired
    // can be A while Class stays None.
    c.Impaired = impairedA ? (impairedB ? ImpairedTasks::Both : ImpairedTasks::A)
                           : (impairedB ? ImpairedTasks::B : ImpairedTasks::None);
    // A significant difference with neither task impaired meets neither condition and leaves Class
    // at None.
    if (different && impairedA != impairedB) c.Class = DissociationClass::Classical;
    else if (different && impairedA && impairedB) c.Class = DissociationClass::Strong;
    return c;
}

DissociationFigures ComputeDissociation(const DissociationInputs& in, unsigned threads, DissociationBuffers& buffers,
                                        estimation::Precision precision, estimation::VariateReuse reuse,
                                        distrib::UniformStream* stream)
{
    // Each of the three computations starts where the caller's stream stands.
    const distrib::UniformStream origin = stream ? *stream : distrib::UniformStream{};
    DissociationFigures f;
    f.ImpairedA = in.ImpairedA;
    f.ImpairedB = in.ImpairedB;
    // The score is widened before the subtraction, so the difference and the quotient are both
    // formed in Extended and rounded to double once, in IfFinite.
    const Extended za = (static_cast<Extended>(in.ScoreA) - in.MeanA) / in.SDA;
    const Extended zb = (static_cast<Extended>(in.ScoreB) - in.MeanB) / in.SDB;
    f.Za = IfFinite(za);
    f.Zb = IfFinite(zb);
    // Uses the unrounded z values, not the stored doubles. With z_a = -2, z_b = -0.5 and r = 0.5
    // the root is 1 and z_dcc is -1.5. At r = 1 the divisor is 0, so no finite figure comes out
    // and Zdcc stays empty.
    if (f.Za && f.Zb) f.Zdcc = IfFinite((za - zb) / xmath::sqrt(2 * (1 - static_cast<Extended>(in.R))));

    // Each test has its own try block, so one failing leaves the others to run. The std::bad_alloc
    // handler must come first: it derives from std::exception and would otherwise end up as a
    // failure text.
    try {
        f.Udt = UnstandardisedDifferenceTest(in);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.ClassicalFailure, std::string("unstandardised difference test: ") + error.what());
    }
    // A failure here also costs the classical classification below, which needs Rsdt; it does not
    // use Udt.
    try {
        f.Rsdt = RevisedStandardisedDifferenceTest(in);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.ClassicalFailure, std::string("revised standardised difference test: ") + error.what());
    }

    // The single-task computation gets a copy to advance, which leaves the caller's stream in
    // place for the difference test.
    distrib::UniformStream taskStream = origin;
    f.TaskA = ComputeCaseFigures({in.MeanA, in.SDA, in.N, in.ScoreA}, threads, buffers.Task, precision, reuse, &taskStream);
    // Without this reset task B would go on from wherever task A left the copy, and its figures
    // could depend on task A's draws.
    taskStream = origin;
    f.TaskB = ComputeCaseFigures({in.MeanB, in.SDB, in.N, in.ScoreB}, threads, buffers.Task, precision, reuse, &taskStream);
    // The emptiness test is needed here although AddFailure has one: the "task A: " prefix would
    // make even an empty reason look like a failure.
    if (!f.TaskA.BayesFailure.empty()) AddFailure(f.BayesFailure, "task A: " + f.TaskA.BayesFailure);
    if (!f.TaskB.BayesFailure.empty()) AddFailure(f.BayesFailure, "task B: " + f.TaskB.BayesFailure);
    if (!f.TaskA.ClassicalFailure.empty()) AddFailure(f.ClassicalFailure, "task A: " + f.TaskA.ClassicalFailure);
    if (!f.TaskB.ClassicalFailure.empty()) AddFailure(f.ClassicalFailure, "task B: " + f.TaskB.ClassicalFailure);

    // Set before the test is tried, so the prior is reported even when the test gives no figure.
    f.PriorUsed = in.Prior;
    // The calibrated prior's inverse-Wishart has n - 2 df, its Bartlett factor a chi-square on n - 3.
    if (in.Prior == Prior::Calibrated && in.N < 4) {
        // At n = 3 that chi-square would have 0 degrees of freedom. The reason is kept apart from
        // BayesFailure because nothing was tried; Bsdt stays empty, and so does the Bayesian
        // classification.
        f.BsdtUnavailable = "the calibrated prior needs a control sample of at least 4; with n = " +
                            std::to_string(in.N) + " choose the standard prior";
    } else {
        try {
            distrib::UniformStream fresh; // the tasks took copies: the caller's stream still stands at origin
            // Both operands are lvalues of one type, so the scope is handed the caller's own
            // stream and not a copy. `fresh` is declared first and therefore outlives the scope.
            distrib::ScopedUniformStream scope(stream ? *stream : fresh);
            estimation::DriverOptions options;
            options.Threads = threads;
            options.Precision = precision;
            options.Reuse = reuse;
            // Both priors give the same result type, so the classification and the output fields
            // need not know which one ran.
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
        // The sign of t says on which side of the controls' mean the score lies. With
        // ImpairedWhen::Low, t = -2.5 is on the impaired side and t = 2.5 is not; t = 0 is on
        // neither side.
        f.ClassicalClass = Classify({a.OneTailedP, OnImpairedSide(in.ImpairedA, a.T < 0, a.T > 0)},
                                    {b.OneTailedP, OnImpairedSide(in.ImpairedB, b.T < 0, b.T > 0)},
                                    f.Rsdt->TwoTailedP);
    }
    if (f.TaskA.Bayes && f.TaskB.Bayes && f.Bsdt) {
        // P is the estimated proportion of controls below the score, so 0.5 plays the part that t
        // = 0 has above. The side is decided in Extended, before the p value is narrowed to
        // double.
        const Extended pa = f.TaskA.Bayes->P, pb = f.TaskB.Bayes->P;
        f.BayesianClass =
            Classify({static_cast<double>(OneTailedFromBelow(pa)), OnImpairedSide(in.ImpairedA, pa < 0.5L, pa > 0.5L)},
                     {static_cast<double>(OneTailedFromBelow(pb)), OnImpairedSide(in.ImpairedB, pb < 0.5L, pb > 0.5L)},
                     f.Bsdt->TwoTailedP);
    }
    return f;
}

std::string DissociationFailureText(const DissociationFigures& figures)
{
    std::string text;
    // Guarded because of the prefix, as for the task failures; the two texts below can be passed
    // as they are.
    if (!figures.BsdtUnavailable.empty())
        AddFailure(text, "Bayesian standardised difference test: " + figures.BsdtUnavailable);
    AddFailure(text, figures.BayesFailure);
    AddFailure(text, figures.ClassicalFailure);
    return text;
}

const char* ClassName(DissociationClass c)
{
    // There is no default case: None and a value outside the enumerators both reach the final
    // return. The results are string literals, so the caller never frees them.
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

// The same calls run for every case, with an absent figure passed as an empty value, so a failed
// test changes values and not the sequence of calls. That sequence is the output order.
std::vector<Field> DissociationFields(const DissociationFigures& f)
{
    constexpr OutputKind Figure = OutputKind::Figure, Pct = OutputKind::Percentage, Class = OutputKind::Classification,
                         Text = OutputKind::Text;
    const auto real = [](const std::optional<double>& v) -> FieldValue {
        if (v) return static_cast<long double>(static_cast<Extended>(*v));
        return std::monostate{};
    };
    // Takes a pointer to member, so one helper serves every result struct; the member is narrowed
    // to double whatever its own type.
    const auto of = [](const auto& optional, auto member) -> std::optional<double> {
        if (optional) return static_cast<double>((*optional).*member);
        return std::nullopt;
    };
    // A classification that could not be made is a missing value, while one that was made and
    // found nothing is the text "none". The flag picks which half of the Classification is shown.
    const auto classText = [](const std::optional<Classification>& c, bool impaired) -> FieldValue {
        if (!c) return std::monostate{};
        return std::string(impaired ? ImpairedName(c->Impaired) : ClassName(c->Class));
    };
    const auto ld = [](const std::optional<double>& v) -> std::optional<long double> {
        if (v) return static_cast<long double>(*v);
        return std::nullopt;
    };
    std::vector<Field> fields{
        {"z_a", Figure, "task A z", real(f.Za)},
        {"z_b", Figure, "task B z", real(f.Zb)},
        {"z_dcc", Figure, "point estimate of the standardised difference (z_dcc)", real(f.Zdcc)},
    };
    const auto df = [](const auto& test) -> std::optional<std::int64_t> {
        if (test) return test->Df;
        return std::nullopt;
    };
    AddTest(fields, "udt_", "udt_t", "udt_df",
            {ld(of(f.Udt, &UnstandardisedDifference::T)), df(f.Udt),
             ld(of(f.Udt, &UnstandardisedDifference::TwoTailedP)), Alternative::TwoSided});
    // Psi takes the place of the t statistic and is written under rsdt_t.
    AddTest(fields, "rsdt_", "rsdt_t", "rsdt_df",
            {ld(of(f.Rsdt, &RevisedStandardisedDifference::Psi)), df(f.Rsdt),
             ld(of(f.Rsdt, &RevisedStandardisedDifference::TwoTailedP)), Alternative::TwoSided});
    fields.push_back({"rsdt_pct_more_extreme", Pct,
                      "percentage of control population expected to show a more extreme difference",
                      real(of(f.Rsdt, &RevisedStandardisedDifference::PctMoreExtreme))});
    // This test has neither a statistic nor degrees of freedom, hence the null keys and empty
    // values. The p shown is one-tailed, whereas the classification uses the two-tailed one.
    AddTest(fields, "bsdt_", nullptr, nullptr, {std::nullopt, std::nullopt, ld(of(f.Bsdt, &BayesianDifference::OneTailedP))});
    AddInterval(fields, "bsdt_z_dcc", Figure,
                {ld(of(f.Bsdt, &BayesianDifference::ZdccLower)), ld(of(f.Bsdt, &BayesianDifference::ZdccUpper))},
                "95% lower credible limit on the standardised difference",
                "95% upper credible limit on the standardised difference");
    fields.push_back({"bsdt_pct_below", Pct,
                      "Bayesian point estimate of percentage of control population with a difference below the patient's",
                      real(of(f.Bsdt, &BayesianDifference::PctBelow))});
    AddInterval(fields, "bsdt_pct_below", Pct,
                {ld(of(f.Bsdt, &BayesianDifference::PctBelowLower)), ld(of(f.Bsdt, &BayesianDifference::PctBelowUpper))},
                "95% lower credible limit on the percentage", "95% upper credible limit on the percentage");
    fields.insert(fields.end(), {
        {"bsdt_prior", Text, "prior", FieldValue(std::string(PriorName(f.PriorUsed)))},
        {"classical_classification", Class, "classical classification", classText(f.ClassicalClass, false)},
        {"bayesian_classification", Class, "Bayesian classification", classText(f.BayesianClass, false)},
        {"classical_impaired_task", Text, "impaired task (classical)", classText(f.ClassicalClass, true)},
        {"bayesian_impaired_task", Text, "impaired task (Bayesian)", classText(f.BayesianClass, true)},
    });
    return fields;
}

std::vector<Field> TaskFields(const CaseFigures& f)
{
    constexpr OutputKind Figure = OutputKind::Figure, Pct = OutputKind::Percentage;
    // Arguments are evaluated before `present` is looked at, so the calls below must guard the
    // pointer themselves with `e ? ... : 0`. That 0 is a filler and never reaches the output.
    const auto real = [](bool present, double v) -> std::optional<long double> {
        if (present) return static_cast<long double>(v);
        return std::nullopt;
    };
    std::vector<Field> fields;
    const estimation::AbnormalityEstimate* e = f.Bayes ? &*f.Bayes : nullptr;
    // The p values and 100 P at extended precision, from P.
    TestRecord bayes;
    if (e) bayes.P = static_cast<long double>(OneTailedFromBelow(e->P));
    AddTest(fields, "", nullptr, nullptr, bayes);
    fields.push_back({"pct_below", Pct, "percentage of control population falling below patient's score",
                      RealValue(e ? std::optional<long double>(100 * e->P) : std::nullopt)});
    AddInterval(fields, "pct_below", Pct, {real(e, e ? e->TwoSidedLower : 0), real(e, e ? e->TwoSidedUpper : 0)},
                "95% lower credible limit on the percentage", "95% upper credible limit on the percentage");
    // Shares its key stem with the interval above; the Sides::OneSided argument is what tells the
    // two apart.
    AddInterval(fields, "pct_below", Pct,
                {real(e, e ? e->OneSidedLower : 0), real(e, e ? e->OneSidedUpper : 0), 0.95, Sides::OneSided},
                "95% (one-sided) lower credible limit on the percentage",
                "95% (one-sided) upper credible limit on the percentage");
    fields.push_back({"z_cc", Figure, "point estimate of the effect size (z_cc)",
                      RealValue(real(f.Zcc.has_value(), f.Zcc.value_or(0.0)))});
    // The effect size limits have their own optional, so they can be missing while the percentage
    // limits are there.
    const EffectSizeLimits* z = f.EffectLimits ? &*f.EffectLimits : nullptr;
    AddInterval(fields, "z_cc", Figure, {real(z, z ? z->TwoSidedLower : 0), real(z, z ? z->TwoSidedUpper : 0)},
                "95% lower credible limit on the effect size", "95% upper credible limit on the effect size");
    AddInterval(fields, "z_cc", Figure,
                {real(z, z ? z->OneSidedLower : 0), real(z, z ? z->OneSidedUpper : 0), 0.95, Sides::OneSided},
                "95% (one-sided) lower credible limit on the effect size",
                "95% (one-sided) upper credible limit on the effect size");
    const TTestResult* t = f.TTest ? &*f.TTest : nullptr;
    TestRecord classical;
    // Without a t-test the record stays as default-constructed, and AddTest is still called with
    // it.
    if (t) classical = {static_cast<long double>(t->T), t->Df, static_cast<long double>(t->OneTailedP)};
    AddTest(fields, "t_", "t", "df", classical);
    // One interval supplies both the percentage and the effect size limits, so the two pairs
    // appear or go missing together.
    const NoncentralInterval* ci = f.Interval ? &*f.Interval : nullptr;
    AddInterval(fields, "t_pct_below", Pct, {real(ci, ci ? ci->PctLower : 0), real(ci, ci ? ci->PctUpper : 0)},
                "95% lower confidence limit on the percentage", "95% upper confidence limit on the percentage");
    AddInterval(fields, "t_z_cc", Figure, {real(ci, ci ? ci->EffectLower : 0), real(ci, ci ? ci->EffectUpper : 0)},
                "95% lower confidence limit on the effect size", "95% upper confidence limit on the effect size");
    return fields;
}

} // namespace tarnwick::analysis
