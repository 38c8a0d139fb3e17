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
};

// The case's power against n, about `points` sizes (CurveSampleSizes), with its target and n.
// std::runtime_error when a point cannot be computed.
analysis::PowerCurve PowerCurveOfCase(const PowerCase& computed, int points = 40);

// "Power of the classical single-case t-test against the number of controls".
std::string PowerCurveTitle(const PowerCase& computed);

// Whether `method` is one of the power methods (its subcommand draws the power curve).
bool IsPowerMethod(const MethodDescription& method);

// Power of the classical single-case t-test (exact) or of the Bayesian test for a deficit
// (simulated studies): mean, sd, expected_score; n or target_power; alpha, alternative, test,
// simulations.
const MethodDescription& DeficitPowerMethod();

} // namespace tarnwick::methods
