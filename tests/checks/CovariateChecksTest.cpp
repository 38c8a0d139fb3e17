// The checks of the tests allowing for covariates: each problem with the message the user sees,
// in the order the checks take them, and the smallest samples each test and prior accept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "checks/CovariateChecks.h"

namespace {

using namespace tarnwick;

// The published example: two tasks and age.
const CovariateVariable kTaskA{"", 0.16462360325, 0.077769503578599, 0.028149213};
const CovariateVariable kTaskB{"", 0.1794425697142857, 0.10120695700743232, 0.10012712};
const CovariateVariable kAge{"age", 65.75, 4.703229780732637, 65};
// Correlations of task A with task B, task A with age and task B with age.
constexpr double kRab = 0.584064322729785, kRaAge = 0.13758577158877125, kRbAge = 0.17126878259732223;

// The matrix is stored row by row, tasks before covariates; here it is 2 x 2 for task A and age.
CovariateInputs PublishedOneTask() { return {28, {kTaskA}, {kAge}, {1, kRaAge, kRaAge, 1}, Prior::Calibrated}; }

CovariateInputs PublishedTwoTasks(Prior prior)
{
    // Rows and columns run task A, task B, age. Each correlation therefore stands twice: kRaAge is
    // at index 2 (row 1, column 3) and at index 6 (row 3, column 1).
    return {28, {kTaskA, kTaskB}, {kAge}, {1, kRab, kRaAge, kRab, 1, kRbAge, kRaAge, kRbAge, 1}, prior};
}

TEST(CovariateChecks, EachProblemWithItsMessage)
{
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing; kAge is at
        // namespace scope and can be used without a capture.
        void (*change)(CovariateInputs&);
        const char* message;
    };
    const Case cases[] = {
        {"no task", [](CovariateInputs& in) { in.Tasks.clear(); }, "The test takes 1 or 2 tasks, not 0."},
        {"six covariates",
         [](CovariateInputs& in) {
             // The matrix stays 3 x 3 and no longer fits six covariates, so this row also requires
             // the count to be checked before the matrix size.
             in.Covariates.assign(6, kAge);
         },
         "The test takes at most 5 covariates, not 6."},
        {"short matrix", [](CovariateInputs& in) { in.Correlations.pop_back(); },
         "The 2 tasks and 1 covariate need a 3 x 3 correlation matrix (3 correlations), not 8 values."},
        {"mean not finite", [](CovariateInputs& in) { in.Covariates[0].Mean = NAN; },
         "INPUT ERROR\r(  Mean of the control sample on age:  nan  )\rEnter a finite number."},
        {"score not finite", [](CovariateInputs& in) { in.Tasks[1].Value = -INFINITY; },
         "INPUT ERROR\r(  Individual's score on task B:  -inf  )\rEnter a finite number."},
        {"n not whole", [](CovariateInputs& in) { in.N = 27.5; },
         "INPUT ERROR\r(  Sample size of the control sample:  27.5  )\r"
         "The value for sample size must be an integer greater than 2."},
        {"n too small for the calibrated prior", [](CovariateInputs& in) { in.N = 4; },
         "INPUT ERROR\r(  Sample size of the control sample:  4  )\rWith 2 tasks and 1 covariate and the calibrated "
         "prior the control sample must have at least 5 members. The standard prior can be used."},
        {"n too small for the standard prior",
         [](CovariateInputs& in) {
             // Three members satisfy the general rule of more than 2, so the message has to come
             // from the limit for two tasks, one covariate and the standard prior, which is 1 + 3
             // = 4.
             in.N = 3;
             in.Prior = Prior::Standard;
         },
         "INPUT ERROR\r(  Sample size of the control sample:  3  )\rWith 2 tasks and 1 covariate and the standard "
         "prior the control sample must have at least 4 members."},
        {"SD of zero", [](CovariateInputs& in) { in.Tasks[0].SD = 0; },
         "INPUT ERROR\r(  Standard deviation of the control sample on task A:  0  )\r"
         "Standard deviations must have a positive value."},
        {"r of 1", [](CovariateInputs& in) { in.Correlations[2] = in.Correlations[6] = 1; },
         "A correlation must lie between -1 and 1 (both excluded): row 3, column 1 (age, task A) holds 1."},
        {"not symmetric", [](CovariateInputs& in) { in.Correlations[1] = 0.5; },
         "The correlation matrix is not symmetric: row 2, column 1 (task B, task A) holds 0.584064322729785 but row 1, "
         "column 2 (task A, task B) holds 0.5."},
        {"not positive definite",
         [](CovariateInputs& in) {
             // Symmetric, with each correlation inside the limits, so the earlier checks pass. The
             // leading 2 x 2 block has determinant 1 - 0.81 = 0.19, but the whole matrix has 1 -
             // 0.81 - 0.81 - 0.01 - 0.162 = -0.792, so block 3 is the first to fail.
             in.Correlations = {1, 0.9, -0.9, 0.9, 1, 0.1, -0.9, 0.1, 1};
         },
         "The correlation matrix is not positive definite: its leading 3 x 3 block (rows and columns 1 to 3) is not. "
         "Such correlations cannot occur together; check the values typed in rows 1 to 3."},
    };
    // The unchanged inputs must pass; otherwise a row below could be rejected for a fault it did
    // not introduce.
    EXPECT_EQ(CovariateInputProblem(PublishedTwoTasks(Prior::Calibrated)), "");
    for (const Case& c : cases) {
        // A new copy for each row keeps one row's change from reaching the next.
        CovariateInputs in = PublishedTwoTasks(Prior::Calibrated);
        c.change(in);
        EXPECT_EQ(CovariateInputProblem(in), c.message) << c.what;
    }
    // The smallest samples: n = m + 3 (one task; two with the standard prior), m + 4 (calibrated).
    CovariateInputs least = PublishedOneTask();
    least.N = 4;
    EXPECT_EQ(CovariateInputProblem(least), "");
    // With one covariate and one task the limit is 1 + 3 = 4, so 3 is one too few even though it
    // is a valid sample size in general.
    least.N = 3;
    EXPECT_NE(CovariateInputProblem(least), "");
    // Without covariates m is 0 and the limit falls to 3, the least size the general rule allows.
    // The matrix is then the single value 1.
    CovariateInputs alone{3, {kTaskA}, {}, {1}, Prior::Calibrated};
    EXPECT_EQ(CovariateInputProblem(alone), "");
    CovariateInputs calibrated = PublishedTwoTasks(Prior::Calibrated);
    // Two tasks, one covariate and the calibrated prior need 1 + 4 = 5; the table above has 4
    // refused.
    calibrated.N = 5;
    EXPECT_EQ(CovariateInputProblem(calibrated), "");
}

} // namespace
