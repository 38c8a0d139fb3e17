#include "results/DissociationReport.h"

#include "common/NumberFormat.h"

namespace tarnwick {

namespace {

using namespace analysis;

constexpr const char* kNotComputed = " Could not be computed.";

std::string Fixed(long double value, int decimals) { return FormatFixed(value, decimals); }

void AddTask(std::vector<std::string>& lines, const char* task, const CaseFigures& f)
{
    lines.push_back(std::string(" Task ") + task + " alone:");
    if (f.TTest)
        lines.push_back(" Classical single-case t-test: t = " + Fixed(f.TTest->T, 4) + ", df = " +
                        std::to_string(f.TTest->Df) + ", one-tailed probability = " + Fixed(f.TTest->OneTailedP, 7));
    else
        lines.emplace_back(" Classical single-case t-test could not be computed.");
    if (f.Bayes)
        lines.push_back(" Bayesian one-tailed probability = " + Fixed(OneTailedP(f.Bayes->P), 7) +
                        "; percentage of control population falling below patient's score = " +
                        Fixed(f.Bayes->P * 100, 4) + "%");
    else
        lines.emplace_back(" Bayesian single-case estimate could not be computed.");
}

std::string Verdict(const std::optional<Classification>& c, const std::optional<double>& zdcc)
{
    if (!c) return "could not be computed";
    const bool aWorse = zdcc && *zdcc < 0;
    switch (c->Class) {
    case DissociationClass::Classical:
        return c->Impaired == ImpairedTasks::A ? "classical dissociation: task A impaired, task B not"
                                               : "classical dissociation: task B impaired, task A not";
    case DissociationClass::Strong:
        return aWorse ? "strong dissociation: both tasks impaired, task A more than task B"
                      : "strong dissociation: both tasks impaired, task B more than task A";
    case DissociationClass::None: break;
    }
    switch (c->Impaired) {
    case ImpairedTasks::A: return "no dissociation; task A impaired";
    case ImpairedTasks::B: return "no dissociation; task B impaired";
    case ImpairedTasks::Both: return "no dissociation; both tasks impaired";
    case ImpairedTasks::None: break;
    }
    return "no dissociation; neither task impaired";
}

} // namespace

std::vector<std::string> ComposeDissociationReportLines(const DissociationReportContent& content,
                                                        const DissociationFigures& f, bool areaHasLines)
{
    std::vector<std::string> lines;
    AppendReportHead(lines, content.Title, content.NotesCaption, content.NotesLines, content.Inputs, areaHasLines);
    lines.emplace_back(" OUTPUTS:");
    if (f.Za && f.Zb)
        lines.push_back(" Standardised scores of the patient: task A z = " + Fixed(*f.Za, 4) + ", task B z = " +
                        Fixed(*f.Zb, 4));
    lines.emplace_back();
    AddTask(lines, "A", f.TaskA);
    AddTask(lines, "B", f.TaskB);
    lines.emplace_back();

    lines.emplace_back(" Unstandardised difference test (for tasks on the same scale):");
    if (f.Udt)
        lines.push_back(" t = " + Fixed(f.Udt->T, 4) + ", df = " + std::to_string(f.Udt->Df) +
                        ", two-tailed probability = " + Fixed(f.Udt->TwoTailedP, 7));
    else
        lines.emplace_back(kNotComputed);
    lines.emplace_back();

    lines.emplace_back(" Revised standardised difference test:");
    if (f.Rsdt) {
        lines.push_back(" t = " + Fixed(f.Rsdt->Psi, 4) + ", df = " + std::to_string(f.Rsdt->Df) +
                        ", two-tailed probability = " + Fixed(f.Rsdt->TwoTailedP, 7));
        lines.push_back(" Percentage of control population expected to show a more extreme difference = " +
                        Fixed(f.Rsdt->PctMoreExtreme, 4) + "%");
    } else {
        lines.emplace_back(kNotComputed);
    }
    lines.emplace_back();

    lines.emplace_back(" Bayesian standardised difference test (p values akin to frequentist significance test):");
    if (f.Bsdt) {
        const BayesianDifference& b = *f.Bsdt;
        lines.push_back(" One-tailed probability = " + Fixed(b.OneTailedP, 7));
        lines.push_back(" Two-tailed probability = " + Fixed(b.TwoTailedP, 7));
        if (f.Zdcc) lines.push_back(" Point estimate of the standardised difference (z_dcc) = " + Fixed(*f.Zdcc, 4));
        lines.push_back(" 95% lower credible limit on the standardised difference = " + Fixed(b.ZdccLower, 4));
        lines.push_back(" 95% upper credible limit on the standardised difference = " + Fixed(b.ZdccUpper, 4));
        lines.push_back(" Bayesian point estimate of percentage of control population with a difference below the "
                        "patient's = " + Fixed(b.PctBelow, 4) + "%");
        lines.push_back(" 95% lower credible limit on the percentage = " + Fixed(b.PctBelowLower, 4) + "%");
        lines.push_back(" 95% upper credible limit on the percentage = " + Fixed(b.PctBelowUpper, 4) + "%");
    } else {
        lines.emplace_back(kNotComputed);
    }
    lines.emplace_back();

    lines.emplace_back(" DISSOCIATION (single-task tests one-tailed, difference tests two-tailed, p < 0.05):");
    lines.push_back(" Classical (single-case t-tests, revised standardised difference test): " +
                    Verdict(f.ClassicalClass, f.Zdcc));
    lines.push_back(" Bayesian (Bayesian single-case estimates, Bayesian standardised difference test): " +
                    Verdict(f.BayesianClass, f.Zdcc));
    const std::string failures = DissociationFailureText(f);
    if (!failures.empty()) lines.push_back(" Not computed: " + failures);
    lines.emplace_back();
    return lines;
}

} // namespace tarnwick
