#pragma once
// The compact form of the tests allowing for covariates, as the command line takes it: one or
// two tasks and up to five covariates, each as MEAN,SD,VALUE, the correlations as the upper
// triangle of their matrix, the variables' names; read into the covariate method's input texts.
#include <string>
#include <string_view>
#include <vector>

#include "common/CaseInputs.h"
#include "methods/Method.h"

namespace tarnwick::methods {

// The compact form's texts.
struct CovariateFormTexts {
    std::string N;
    std::vector<std::string> Tasks;      // "MEAN,SD,SCORE" each, task A first
    std::vector<std::string> Covariates; // "MEAN,SD,VALUE" each
    std::string Correlations;            // the upper triangle, row by row, separated by commas
    std::string Prior;                   // "calibrated" (also when empty) or "standard", any case
    std::string Names;                   // the variables' names, tasks first, separated by commas
};

// The inputs of the texts, or the first problem as the message the user sees: a text that is no
// number (the input fields' rules), a --task or --covariate that is not three numbers, a
// --correlations or --names list of the wrong length, an unknown prior; then the checks every
// front end shares (CovariateInputProblem). `power`: the power form, whose n may be left out
// (a target power in its place).
struct CovariateReading {
    bool Ok = false;
    std::string Message;
    CovariateInputs Inputs;
};
CovariateReading ReadCovariateForm(const CovariateFormTexts& texts, bool power = false);

// The correlations of `size` variables from the upper triangle r12, r13, ..., r23, ... (each
// text by the input fields' rules, named by the variables of `in` in messages) into
// in.Correlations as the full matrix; "" when read, else the message.
std::string ReadUpperTriangle(const std::vector<std::string>& texts, CovariateInputs& in);

// The texts between the commas of `list` ("" gives none).
std::vector<std::string> SplitList(std::string_view list);

// The covariate method's compact form (--n, --task, --covariate, --correlations, --prior,
// --names), and the power form's: the same with n optional, then --target-power, --alpha,
// --alternative and --simulations from the power method's inputs.
const CompactForm& CovariateForm();
const CompactForm& CovariatePowerForm();

} // namespace tarnwick::methods
