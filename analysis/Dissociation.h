#pragma once
// Every figure of one two-task case: each task's single-task figures, the unstandardised,
// revised standardised and Bayesian standardised difference tests, and the classification
// of the pattern by the classical and by the Bayesian family of tests.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/BayesianDifference.h"
#include "analysis/CaseFigures.h"
#include "analysis/DifferenceTests.h"
#include "common/CaseInputs.h"
#include "common/NumberFormat.h"
#include "common/OutputRecords.h"
#include "common/Extended.h"

namespace tarnwick::analysis {

// Significance level of every test of the classification (p < kAlpha is significant).
inline constexpr double kAlpha = 0.05;

enum class DissociationClass { None, Classical, Strong };
enum class ImpairedTasks { None, A, B, Both };

// What a family's single-task test says of one task.
struct TaskEvidence {
    double OneTailedP = 1;     // the tail beyond the score on its own side
    bool ImpairedSide = false; // the score lies on the task's impaired side of the controls' mean
};

struct Classification {
    DissociationClass Class = DissociationClass::None;
    ImpairedTasks Impaired = ImpairedTasks::None; // the tasks significantly below the controls
};

// A task is impaired when it lies on its impaired side of the controls (below them for a task
// where low scores indicate impairment, above for one where high scores do) with one-tailed
// p < kAlpha. Classical
// dissociation: one task impaired, the other not, and the difference's two-tailed p < kAlpha;
// strong: both impaired and the difference significant; otherwise none.
Classification Classify(TaskEvidence a, TaskEvidence b, double differenceTwoTailedP);

struct DissociationFigures {
    std::optional<double> Za, Zb; // (x - m) / s of each task
    std::optional<double> Zdcc;   // observed standardised difference (z_a - z_b) / sqrt(2 - 2r)
    std::optional<UnstandardisedDifference> Udt;
    std::optional<RevisedStandardisedDifference> Rsdt;
    std::optional<BayesianDifference> Bsdt;
    Prior PriorUsed = Prior::Calibrated; // of the Bayesian standardised difference test
    // Why that test was not run although nothing failed (the calibrated prior with n = 3), "" else.
    std::string BsdtUnavailable;
    CaseFigures TaskA, TaskB;     // each task alone, as the single-task computation gives them
    ImpairedWhen ImpairedA = ImpairedWhen::Low, ImpairedB = ImpairedWhen::Low; // as the inputs say
    std::optional<Classification> ClassicalClass; // single-case t-tests and the revised standardised test
    std::optional<Classification> BayesianClass;  // Bayesian single-task tests and the Bayesian difference test
    std::string BayesFailure;     // why a Bayesian figure is missing, "" when all are there
    std::string ClassicalFailure; // why a classical figure is missing, "" when all are there
};

// Storage of one computation: the difference test's draws and the single-task buffers.
struct DissociationBuffers {
    DifferenceBuffers Difference;
    CaseBuffers Task;
};

// Every figure of one checked two-task case. The Bayesian difference test (with the inputs'
// prior; the calibrated prior needs n >= 4, else the test is unavailable) and each task's
// single-task estimate start where `stream` stands, which is then left where the difference
// test leaves it (null: a fresh generator at the fixed seeds; each task's figures
// are those of the single-task computation for its inputs); both run on `threads` threads
// (0: one per core), with the same figures whatever the count, their normal probabilities at
// `precision`, and by default sharing the variates of a recent case with the same n.
// std::bad_alloc passes through; other errors become the figures' failures.
DissociationFigures ComputeDissociation(const DissociationInputs& in, unsigned threads, DissociationBuffers& buffers,
                                        estimation::Precision precision = estimation::Precision::Fast,
                                        estimation::VariateReuse reuse = estimation::VariateReuse::On,
                                        distrib::UniformStream* stream = nullptr);

// The failures of a case joined into one text, with why the Bayesian difference test was
// unavailable; "" when every figure is there.
std::string DissociationFailureText(const DissociationFigures& figures);

using tarnwick::Field;
using tarnwick::FieldValue;
using tarnwick::FieldText;
using tarnwick::PrintedText;

// The difference figures and the classifications under their keys, in output order
// (z_a ... bayesian_impaired_task); a figure not computed is missing.
std::vector<Field> DissociationFields(const DissociationFigures& figures);

// One task's single-task figures under the single-task columns' keys, at full precision.
std::vector<Field> TaskFields(const CaseFigures& figures);

// "classical dissociation", "strong dissociation", "none".
const char* ClassName(DissociationClass c);
// "A", "B", "both", "none".
const char* ImpairedName(ImpairedTasks t);

} // namespace tarnwick::analysis
