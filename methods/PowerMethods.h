#pragma once
// The power methods: what chance a study with n controls has of finding the patient's expected
// deficit or difference, or the smallest n that gives a target power; each with its power
// curve.
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/Power.h"
#include "methods/Method.h"
#include "results/PowerReport.h"

namespace tarnwick::methods {

// A computed power case, as its MethodResult's Figures hold it: the figures, what the report
// says of the test, and the same case's figures at any n (for the curve).
struct PowerCase {
    analysis::PowerFigures Figures;
    PowerReportContent Report; // Test, Effect, Alpha, Alternative, FixedPatient
    std::function<analysis::PowerFigures(std::int32_t)> At;
    // The curve's points: fewer for a test whose simulated studies take posterior draws (a
    // second or more a point).
    int CurvePoints = 40;
};

// The case's power against n at about CurvePoints sizes (CurveSampleSizes), with its target
// and n. std::runtime_error when a point cannot be computed.
analysis::PowerCurve PowerCurveOfCase(const PowerCase& computed);

// The curve's title, "Power of the classical single-case t-test" (its axis says against what).
std::string PowerCurveTitle(const PowerCase& computed);

// Whether `method` is one of the power methods (its subcommand draws the power curve).
bool IsPowerMethod(const MethodDescription& method);

// Power of the classical single-case t-test (exact) or of the Bayesian test for a deficit
// (simulated studies): mean, sd, expected_score; n or target_power; alpha, simulations; then
// the choices alternative and test.
const MethodDescription& DeficitPowerMethod();

// Power of the unstandardised (exact, or simulated when asked), revised standardised or
// Bayesian standardised difference test (simulated studies): both tasks' mean, sd and
// expected score, r; n or target_power; alpha, alternative (of A - B), test, prior, simulations.
const MethodDescription& DifferencePowerMethod();

// Power of the tests allowing for covariates (simulated studies): the covariate method's inputs
// with the tasks' expected scores (expected_score_a, expected_score_b) and n optional; then
// target_power, alpha, alternative, simulations.
const MethodDescription& CovariatePowerMethod();

} // namespace tarnwick::methods
