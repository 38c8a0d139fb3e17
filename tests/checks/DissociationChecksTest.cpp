// The checks of the two-task case's eight inputs: the first rejected input wins, with its
// message quoting the value as typed.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "checks/DissociationChecks.h"

namespace {

using namespace tarnwick;

// Changes one field at a time in a valid set of eight texts and checks that
// CheckDissociationInputs reports that field's number with its exact message. Numbers count from
// 1: 2 and 4 are the standard deviations, 5 the correlation, 6 the sample size and 8 the score on
// task B. The last row has several faults at once and expects just field 2, the earliest. An
// accepted set closes the test and shows the texts turned into numbers.
TEST(DissociationChecksTest, RejectTheFirstBadInputWithItsMessage)
{
    const std::array<std::string, 8> good{"100", "15", "50", "10", "0.6", "20", "70", "45"};
    const auto with = [&](int field, const std::string& text) {
        // A copy, so the valid set stays intact for the next row; field counts from 1 and the
        // array from 0, hence the subtraction.
        auto texts = good;
        texts[field - 1] = text;
        return texts;
    };
    // Shared by the three rows that break this rule: both limits are themselves excluded, and
    // "1.0001" lies just outside.
    const std::string rRule = "The correlation between the tasks must be greater than -1 and less than 1.";
    const struct {
        std::array<std::string, 8> texts;
        int field;
        std::string message;
    } cases[] = {
        {with(1, ""), 1, "INPUT ERROR\r\r(  Mean of the control sample on task A:  )\r\rData have not been entered in this field."},
        {with(2, "0"), 2, "INPUT ERROR\r(  Standard deviation of the control sample on task A:  0  )\rStandard deviations must have a positive value."},
        {with(4, "-1.5"), 4, "INPUT ERROR\r(  Standard deviation of the control sample on task B:  -1.5  )\rStandard deviations must have a positive value."},
        {with(5, "1"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  1  )\r" + rRule},
        {with(5, "-1"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  -1  )\r" + rRule},
        {with(5, "1.0001"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  1.0001  )\r" + rRule},
        {with(5, "r"), 5, "INPUT ERROR\r(  Correlation between the two tasks in the control sample:  r  )\r\rEnter numeric data only."},
        {with(6, "2"), 6, "INPUT ERROR\r(  Sample size of the control sample:  2  )\rThe value for sample size must be an integer greater than 2."},
        {with(6, "20.5"), 6, "INPUT ERROR\r(  Sample size of the control sample:  20.5  )\rThe value for sample size must be an integer greater than 2."},
        {with(8, "1e3"), 8, "INPUT ERROR\r(  Individual's score on task B:  1e3  )\r\rEnter numeric data only."},
        {{"100", "0", "50", "10", "1", "2", "70", ""}, 2, "INPUT ERROR\r(  Standard deviation of the control sample on task A:  0  )\rStandard deviations must have a positive value."},
    };
    for (const auto& c : cases) {
        const InputVerdict v = CheckDissociationInputs(c.texts);
        EXPECT_FALSE(v.Ok);
        EXPECT_EQ(v.Field, c.field);
        EXPECT_EQ(v.Message, c.message);
    }
    // Just inside the lower limit, so it would fail if the value were rounded before the
    // comparison; the missing leading zero is allowed.
    const InputVerdict ok = CheckDissociationInputs(with(5, "-.99999"));
    // Stops the test here on a rejection, since the converted inputs read below are of interest
    // just for an accepted set.
    ASSERT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Inputs.R, -0.99999);
    EXPECT_EQ(ok.Inputs.N, 20);
    EXPECT_EQ(ok.Inputs.ScoreB, 45);
}

} // namespace
