// Cases of huge or tiny scale (an SD of 1e154 or 1e-200): computed at a common power-of-two
// scale, they give the figures of the same case at an ordinary scale, bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/CaseFigures.h"
#include "analysis/CommonScale.h"
#include "analysis/Dissociation.h"
#include "tests/support/ReferenceCases.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;

// The expected exponents follow two rules: an SD whose binary exponent lies outside -400 to 400 is
// brought to the nearer end, and a mean or score may not end above binary exponent 1000. For SD
// 1e154 the binary exponent is 511, so the case moves by 400 - 511 = -111.
TEST(CommonScaleTest, ExponentKeepsOrdinaryCasesAndBoundsTheRest)
{
    // The range left alone is half open: 2^-400 belongs to it and 2^401 does not. nextafter gives
    // the neighbouring double at each edge, so a comparison that is strict on the wrong side
    // shows.
    const double big = std::ldexp(1.0, 400), small = std::ldexp(1.0, -400);
    // With mean 1e300 and SD 1e-300 the SD alone would ask for a rise of 597, but the mean already
    // has binary exponent 996, which leaves 1000 - 996 = 4.
    const struct {
        const char* name;
        double mean, sd, score;
        int exponent;
    } cases[] = {
        {"reference case", 100, 15, 70, 0},
        {"largest SD left alone", 0, std::nextafter(2 * big, 0.0), 0, 0},
        {"smallest SD left alone", 0, small, 0, 0},
        {"SD just too large", 0, 2 * big, 0, -1},
        {"SD just too small", 0, std::nextafter(small, 0.0), 0, 1},
        {"SD 1e154", 0, 1e154, 0, 400 - 511},
        {"subnormal SD", 0, std::numeric_limits<double>::denorm_min(), 0, -400 + 1074},
        {"huge mean and score, ordinary SD", DBL_MAX, 1, -DBL_MAX, 1000 - 1023},
        {"huge mean caps the rise of a tiny SD", 1e300, 1e-300, 0, 1000 - 996},
        {"huge score beside a huge SD", 0, 1e300, DBL_MAX, 400 - 996},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommonScaleExponent(c.mean, c.sd, c.score), c.exponent);
        const ComputeInputs scaled = InComputableScale({c.mean, c.sd, 20, c.score});
        // Exact equality is fair because these shifts change only the exponent: the smallest
        // subnormal times 2^674 is exactly 2^-400. N is a count and keeps its value.
        EXPECT_EQ(scaled.SD, std::ldexp(c.sd, c.exponent));
        EXPECT_EQ(scaled.N, 20);
    }
}

// Every single-task figure and failure of a case, at full precision.
std::vector<std::string> Figures(const CaseFigures& f)
{
    // The failure texts come first so that the tests find them at indexes 0 and 1, whichever
    // optional figures follow.
    std::vector<std::string> texts{f.BayesFailure, f.ClassicalFailure};
    for (const Field& field : TaskFields(f)) texts.push_back(std::string(field.Key) + "=" + FieldText(field.Value));
    if (f.Bayes) texts.push_back("P=" + FieldText(static_cast<double>(f.Bayes->P)));
    return texts;
}

TEST(CommonScaleTest, ScaledCasesGiveTheFiguresOfTheOrdinaryCase)
{
    // Scale factors from 2^-1000 to 2^1000 take the SD to about 1e-300 and 1e300, and 2^-1074
    // an SD of 1 to the smallest double (SDs from about 1e154, and below about 1e-160, failed
    // with an invalid operation whatever the score).
    const struct {
        // The shifted values stay normal doubles, or are zero or a power of two, so ldexp rounds
        // nothing and bit equality can be demanded. An SD such as 15 would lose digits at 2^-1074;
        // an SD of 1 does not.
        double mean, sd;
        std::int32_t n;
        double score;
        std::vector<int> exponents;
    } cases[] = {
        {100, 15, 20, 70, {-1000, -600, 600, 1000}},
        {0.16462360325, 0.077769503578599, 28, 0.028149213, {-1000, 1000}},
        {-3, 0.5, 3, 40, {-1000, 1000}},
        {0, 1, 20, 0, {-1074, 1023}},
    };
    CaseBuffers buffers;
    for (const auto& c : cases) {
        const std::vector<std::string> ordinary = Figures(ComputeCaseFigures({c.mean, c.sd, c.n, c.score}, 1, buffers));
        // Success is checked first: a case that failed alike at both scales would otherwise
        // compare equal.
        EXPECT_EQ(ordinary[0], "");
        EXPECT_EQ(ordinary[1], "");
        for (const int k : c.exponents) {
            SCOPED_TRACE(testing::Message() << c.mean << " " << c.sd << " " << c.score << " times 2^" << k);
            const ComputeInputs scaled{std::ldexp(c.mean, k), std::ldexp(c.sd, k), c.n, std::ldexp(c.score, k)};
            EXPECT_EQ(Figures(ComputeCaseFigures(scaled, 1, buffers)), ordinary);
        }
    }
}

TEST(CommonScaleTest, TwoTaskCaseAtHugeAndTinyScales)
{
    const DissociationInputs& published = tarnwick::test_support::kPublished;
    const auto texts = [](const DissociationFigures& f) {
        std::vector<std::string> all{f.BayesFailure, f.ClassicalFailure};
        for (const Field& field : DissociationFields(f)) all.push_back(std::string(field.Key) + "=" + FieldText(field.Value));
        for (const Field& field : TaskFields(f.TaskA)) all.push_back(std::string("a.") + field.Key + "=" + FieldText(field.Value));
        for (const Field& field : TaskFields(f.TaskB)) all.push_back(std::string("b.") + field.Key + "=" + FieldText(field.Value));
        return all;
    };
    DissociationBuffers buffers;
    const std::vector<std::string> ordinary = texts(ComputeDissociation(published, 1, buffers));
    EXPECT_EQ(ordinary[0], "");
    for (const int k : {-1000, 1000}) {
        SCOPED_TRACE(k);
        DissociationInputs scaled = published;
        // Only the six values in score units are multiplied; the sample size and the correlation
        // have no unit and must stay as they are.
        for (double* value : {&scaled.MeanA, &scaled.SDA, &scaled.MeanB, &scaled.SDB, &scaled.ScoreA, &scaled.ScoreB})
            *value = std::ldexp(*value, k);
        EXPECT_EQ(texts(ComputeDissociation(scaled, 1, buffers)), ordinary);
    }
}

} // namespace
