/*
 * Finds the first thing that rules out the inputs of a covariate test and says where it lies. The
 * checks go from the counts to finiteness, then the sample size, the SDs and last the correlation
 * matrix. Their order matters, because later steps index arrays and compare numbers that earlier
 * steps have already vetted. A single variable has its one cell checked here, while larger
 * matrices are handed to matrix::FindMatrixProblem. The text-only entry point runs the same search
 * and keeps just the message.
 */
#include "checks/CovariateChecks.h"

#include <cmath>

#include "checks/InputChecks.h"
#include "common/Text.h"
#include "matrix/CorrelationMatrix.h"

namespace tarnwick {

namespace {

// A value as the messages quote it: its text as typed when known (the reader is not correctly
// rounded, so the double may print otherwise), else the shortest text that reads back as it.
std::string Shown(double value, const std::string& typed = {})
{
    if (!typed.empty()) return typed;
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return matrix::RoundTripText(value);
}

std::string Rejected(const std::string& caption, double value, const std::string& typed, const char* sentence)
{
    return InputErrorMessage(caption, Shown(value, typed), sentence);
}

constexpr const char* kNotFinite = "Enter a finite number.";
constexpr const char* kSampleSizeCaption = "Sample size of the control sample:";

} // namespace

std::int32_t MinimumCovariateSampleSize(int tasks, int covariates, Prior prior)
{
    // Two tasks with two covariates need 2 + 4 = 6 controls under the calibrated prior and 5 under
    // the standard one.
    return covariates + (tasks == 2 && prior == Prior::Calibrated ? 4 : 3);
}

CovariateProblem FindCovariateProblem(const CovariateInputs& in)
{
    using Place = CovariateProblem::Place;
    const auto at = [](std::string message, Place place, int variable = -1) {
        return CovariateProblem{std::move(message), place, variable};
    };
    // With k = 2 and m = 3 the size is 5, so 25 cells are expected, which the message below counts
    // as 10 distinct correlations.
    const std::size_t k = in.Tasks.size(), m = in.Covariates.size(), size = k + m;
    if (k < 1 || k > kMaxCovariateTasks)
        return at("The test takes 1 or 2 tasks, not " + std::to_string(k) + ".", Place::Shape);
    if (m > static_cast<std::size_t>(kMaxCovariates))
        return at("The test takes at most " + std::to_string(kMaxCovariates) + " covariates, not " +
                      std::to_string(m) + ".",
                  Place::Shape);
    // This must pass before any cell is read: it guarantees that the row-major index i * size + j,
    // and cell 0 for a single variable, exist.
    if (in.Correlations.size() != size * size)
        return at("The " + Plural(k, "task", "tasks") + " and " + Plural(m, "covariate", "covariates") + " need a " +
                      std::to_string(size) + " x " + std::to_string(size) + " correlation matrix (" +
                      Plural(size * (size - 1) / 2, "correlation", "correlations") + "), not " +
                      Plural(in.Correlations.size(), "value", "values") + ".",
                  Place::Shape);

    const auto name = [&](std::size_t i) { return CovariateVariableName(in, i); };
    struct Caption {
        std::string mean, sd, value;
    };
    const auto captions = [&](std::size_t i) {
        const std::string n = name(i);
        return Caption{"Mean of the control sample on " + n + ":",
                       "Standard deviation of the control sample on " + n + ":",
                       std::string(i < k ? "Individual's score on " : "Individual's value on ") + n + ":"};
    };
    // Tasks come first, then covariates: with two tasks, index 3 is Covariates[1]. The Variable
    // index in the result follows the same numbering.
    const auto variable = [&](std::size_t i) -> const CovariateVariable& {
        return i < k ? in.Tasks[i] : in.Covariates[i - k];
    };

    // Finiteness is settled for every number before any range is tested, so a NaN or infinity gets
    // this plain message and not one about sample sizes or SDs.
    if (!std::isfinite(in.N)) return at(Rejected(kSampleSizeCaption, in.N, in.NTyped, kNotFinite), Place::SampleSize);
    for (std::size_t i = 0; i < size; ++i) {
        const CovariateVariable& v = variable(i);
        const Caption c = captions(i);
        const int index = static_cast<int>(i);
        if (!std::isfinite(v.Mean)) return at(Rejected(c.mean, v.Mean, v.Typed[0], kNotFinite), Place::Mean, index);
        if (!std::isfinite(v.SD)) return at(Rejected(c.sd, v.SD, v.Typed[1], kNotFinite), Place::SD, index);
        if (!std::isfinite(v.Value)) return at(Rejected(c.value, v.Value, v.Typed[2], kNotFinite), Place::Value, index);
    }
    if (const std::string problem = SampleSizeProblem(kSampleSizeCaption, in.N, Shown(in.N, in.NTyped));
        !problem.empty())
        return at(problem, Place::SampleSize);
    // The general rule above has already made n a whole number above 2, so this only adds the
    // stricter minimum that the tasks, covariates and prior call for.
    const std::int32_t least = MinimumCovariateSampleSize(static_cast<int>(k), static_cast<int>(m), in.Prior);
    if (in.N < least) {
        std::string why = "With " + Plural(k, "task", "tasks") + " and " + Plural(m, "covariate", "covariates");
        if (k == 2) why += std::string(" and the ") + PriorName(in.Prior) + " prior";
        why += " the control sample must have at least " + std::to_string(least) + " members.";
        // The standard prior needs exactly one member fewer, so the hint appears only where
        // switching would help: with two covariates, n = 5 gets it and n = 4 does not.
        if (k == 2 && in.Prior == Prior::Calibrated && in.N == least - 1) why += " The standard prior can be used.";
        return at(InputErrorMessage(kSampleSizeCaption, Shown(in.N, in.NTyped), why), Place::SampleSize);
    }
    for (std::size_t i = 0; i < size; ++i)
        if (const std::string problem = PositiveSDProblem(captions(i).sd, variable(i).SD, Shown(variable(i).SD, variable(i).Typed[1]));
            !problem.empty())
            return at(problem, Place::SD, static_cast<int>(i));

    const auto typed = [&](std::size_t cell) -> std::string {
        // The typed texts are optional: a cell past the end of the list, or one left empty, is
        // quoted from its number instead.
        return cell < in.CorrelationsTyped.size() ? in.CorrelationsTyped[cell] : std::string();
    };
    if (size < 2) {
        // Written as a negated equality so that a NaN in the cell is refused too, since NaN equals
        // nothing.
        if (!(in.Correlations[0] == 1.0))
            return {"The diagonal of a correlation matrix must be 1: row 1, column 1 (" + name(0) + ") holds " +
                        Shown(in.Correlations[0], typed(0)) + ".",
                    Place::Correlation, -1, 0, 0};
        return {};
    }
    matrix::CorrelationMatrix matrix(static_cast<int>(size));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < size; ++i) names.push_back(name(i));
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j)
            if (const std::string text = typed(i * size + j); !text.empty())
                matrix.Set(static_cast<int>(i), static_cast<int>(j), in.Correlations[i * size + j], text);
            else
                matrix.Set(static_cast<int>(i), static_cast<int>(j), in.Correlations[i * size + j]);
    matrix.SetNames(std::move(names));
    matrix::MatrixFault fault = matrix::FindMatrixProblem(matrix);
    if (fault.Message.empty()) return {};
    // Row and column are passed on as the matrix check gives them; Variable stays -1 because the
    // fault belongs to a cell or the whole matrix.
    return {std::move(fault.Message), Place::Correlation, -1, fault.Row, fault.Column};
}

std::string CovariateInputProblem(const CovariateInputs& in) { return FindCovariateProblem(in).Message; }

} // namespace tarnwick
