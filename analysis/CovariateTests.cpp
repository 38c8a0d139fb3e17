/*
 * Answers the covariate tests' calls without computing a figure: the regression, the closed-form
 * figures and the draws throw std::logic_error, while ComputeCovariateTest returns normally and
 * the field lists come back empty.
 */
#include "analysis/CovariateTests.h"

#include <stdexcept>

namespace tarnwick::analysis {

CovariateRegression RegressOnCovariates(const CovariateInputs&) { throw std::logic_error("not yet built"); }

ConditionalFigures ComputeConditionalFigures(const CovariateInputs&) { throw std::logic_error("not yet built"); }

long double CovariateDraws(const CovariateInputs&, std::span<double>, std::span<double>, const estimation::DriverOptions&)
{
    throw std::logic_error("not yet built");
}

CovariateFigures ComputeCovariateTest(const CovariateInputs& in, unsigned, CovariateBuffers&, estimation::Precision)
{
    CovariateFigures f;
    // Conditional and Bayes stay empty optionals, so a caller must test them before reading.
    f.Tasks = static_cast<int>(in.Tasks.size());
    f.Covariates = static_cast<int>(in.Covariates.size());
    f.Failure = "not yet built";
    return f;
}

std::vector<Field> CovariateFields(const CovariateFigures&) { return {}; }
std::vector<Field> CovariateFields(int) { return {}; }

} // namespace tarnwick::analysis
