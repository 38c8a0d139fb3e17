// The two-task case as a whole: the classification and its boundaries, in tables and on
// computed cases, and each task's figures equal to the single-task computation's.
#include <gtest/gtest.h>

#include "analysis/CaseFigures.h"
#include "analysis/CovariateAbnormality.h"
#include "analysis/Dissociation.h"
#include "tests/support/ReferenceCases.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;

TEST(DissociationTest, ClassificationAndItsBoundaries)
{
    using C = DissociationClass;
    using I = ImpairedTasks;
    const struct {
        TaskEvidence a, b;
        double difference;
        C expected;
        I impaired;
    } cases[] = {
        {{0.049, true}, {0.2, true}, 0.049, C::Classical, I::A},
        {{0.2, true}, {0.01, true}, 0.001, C::Classical, I::B},
        {{0.05, true}, {0.2, true}, 0.001, C::None, I::None},   // p = 0.05 is not significant
        {{0.01, true}, {0.3, true}, 0.05, C::None, I::A},       // nor is a difference at 0.05
        {{0.01, true}, {0.04, true}, 0.04, C::Strong, I::Both},
        {{0.01, true}, {0.04, true}, 0.05, C::None, I::Both},
        {{0.001, false}, {0.3, true}, 0.001, C::None, I::None}, // far above the controls is no impairment
        {{0.001, true}, {0.001, false}, 0.001, C::Classical, I::A},
        {{0.3, true}, {0.4, false}, 0.0001, C::None, I::None},  // a difference alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.OneTailedP << " " << c.b.OneTailedP << " " << c.difference);
        const Classification got = Classify(c.a, c.b, c.difference);
        EXPECT_EQ(got.Class, c.expected);
        EXPECT_EQ(got.Impaired, c.impaired);
    }
}

TEST(DissociationTest, BothFamiliesClassifyComputedCases)
{
    // n = 28, r = 0.5, unit SDs: task A far below with B normal; B far below with A normal;
    // both below with A much further; the published case (A impaired, difference not significant).
    const struct {
        double xa, xb;
        DissociationClass expected;
        ImpairedTasks impaired;
    } cases[] = {
        {-4, 0, DissociationClass::Classical, ImpairedTasks::A},
        {0.5, -3.5, DissociationClass::Classical, ImpairedTasks::B},
        {-7, -2.5, DissociationClass::Strong, ImpairedTasks::Both},
        {-1.754857418, -0.783695628, DissociationClass::None, ImpairedTasks::A},
    };
    DissociationBuffers buffers;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.xa << " " << c.xb);
        const DissociationFigures f = ComputeDissociation({0, 1, 0, 1, 0.5, 28, c.xa, c.xb}, 1, buffers);
        ASSERT_TRUE(f.ClassicalClass && f.BayesianClass) << DissociationFailureText(f);
        EXPECT_EQ(f.ClassicalClass->Class, c.expected);
        EXPECT_EQ(f.ClassicalClass->Impaired, c.impaired);
        EXPECT_EQ(f.BayesianClass->Class, c.expected);
        EXPECT_EQ(f.BayesianClass->Impaired, c.impaired);
    }
}

TEST(DissociationTest, EachTaskIsTheSingleTaskComputation)
{
    const DissociationInputs& in = test_support::kPublished;
    DissociationBuffers buffers;
    const DissociationFigures f = ComputeDissociation(in, 0, buffers);
    EXPECT_PRINTED(*f.Zdcc, "-1.0647889");
    CaseBuffers single;
    const CaseFigures a = ComputeCaseFigures({in.MeanA, in.SDA, in.N, in.ScoreA}, 1, single);
    const CaseFigures b = ComputeCaseFigures({in.MeanB, in.SDB, in.N, in.ScoreB}, 1, single);
    EXPECT_EQ(f.TaskA.Bayes->P, a.Bayes->P);
    EXPECT_EQ(f.TaskA.Bayes->TwoSidedUpper, a.Bayes->TwoSidedUpper);
    EXPECT_EQ(f.TaskB.Bayes->P, b.Bayes->P);
    EXPECT_EQ(f.TaskA.TTest->T, a.TTest->T);
}

// The calibrated prior keeps a draw with probability about sqrt(1 - r^2): as r nears 1 its
// rejection step is cut short with an error of the case, never left to run for hours, while
// the standard prior, which rejects nothing, still gives its figures.
TEST(DissociationTest, CorrelationNearOneEndsTheCalibratedPriorInItsError)
{
    const std::string expected = std::string("Bayesian standardised difference test: ") + kTooManyRejectedDraws;
    DissociationBuffers buffers;
    for (const double r : {0.99999, 0.9999999999999999}) {
        SCOPED_TRACE(r);
        const DissociationFigures calibrated = ComputeDissociation({100, 15, 50, 10, r, 20, 70, 45}, 0, buffers);
        EXPECT_FALSE(calibrated.Bsdt);
        EXPECT_EQ(calibrated.BayesFailure, expected);
        EXPECT_TRUE(calibrated.Rsdt); // the classical tests are still there
    }
    DissociationInputs in{100, 15, 50, 10, 0.99999, 20, 70, 45};
    in.Prior = Prior::Standard;
    const DissociationFigures standard = ComputeDissociation(in, 0, buffers);
    EXPECT_TRUE(standard.Bsdt) << DissociationFailureText(standard);
    // Two tasks allowing for a covariate: their conditional correlation decides.
    const CovariateInputs covariate{20,
                                    {{"", 100, 15, 70}, {"", 50, 10, 45}},
                                    {{"", 40, 10, 50}},
                                    {1, 0.9999999999999999, 0, 0.9999999999999999, 1, 0, 0, 0, 1},
                                    Prior::Calibrated};
    CovariateBuffers covariateBuffers;
    const CovariateFigures f = ComputeCovariateTest(covariate, 0, covariateBuffers);
    EXPECT_FALSE(f.Bayes);
    EXPECT_NE(f.Failure.find(kTooManyRejectedDraws), std::string::npos) << f.Failure;
}

} // namespace
