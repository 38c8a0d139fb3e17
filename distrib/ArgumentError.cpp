/*
 * Words the argument errors and builds and throws the math errors. MessageText only returns text,
 * and its caller appends the bound where one belongs. Both Raise functions throw EMathError, which
 * carries its kind beside the text; one uses the kind's standard wording, the other composes its
 * own.
 */
#include "distrib/ArgumentError.h"

namespace tarnwick::distrib {

std::string MessageText(int messageNo)
{
    switch (messageNo) {
    // The bound texts end in a blank so that the bound can follow directly: appending "0" gives
    // "must be greater than 0".
    case kParam1Above: return "Argument error: parameter 1 (or shape) must be greater than ";
    case kParam1AtLeast: return "Argument error: value must be at least ";
    case kParam1Below: return "Argument error: parameter must be less than ";
    case kParam2Above: return "Argument error: parameter 2 must be greater than ";
    case kParam2AtLeast: return "Argument error: parameter 2 must be at least ";
    case kParam2Below: return "Argument error: parameter 2 must be less than ";
    case kParam3Above: return "Argument error: parameter 3 must be greater than ";
    case kParam3AtLeast: return "Argument error: parameter 3 must be at least ";
    case kParam3Below: return "Argument error: parameter 3 must be less than ";
    case kAtMost: return "Argument error: value must be at most ";
    case kArgumentTooLarge: return "Argument error: value is too large (above 2147483647)";
    case kNoVariance: return "Argument error: the distribution has no variance";
    // A number outside the list still gives a usable text: 1304 becomes "Argument error 1304".
    default: return "Argument error " + std::to_string(messageNo);
    }
}

namespace {

const char* MathErrorText(EMathError::Kind kind)
{
    switch (kind) {
    case EMathError::kInvalidOp: return "Invalid floating point operation";
    case EMathError::kZeroDivide: return "Floating point division by zero";
    case EMathError::kNoConvergence: return "No convergence";
    // Leaves the switch for the final return, which also serves a value outside the enumeration.
    case EMathError::kOverflow: break;
    }
    return "Floating point overflow";
}

} // namespace

// The base class is built before kind_, so the text is chosen from the parameter.
EMathError::EMathError(Kind kind) : std::runtime_error(MathErrorText(kind)), kind_(kind) {}

EMathError::EMathError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

void RaiseMathError(EMathError::Kind kind) { throw EMathError(kind); }

void RaiseNoConvergence(const char* what, long long bound, const char* unit)
{
    throw EMathError(EMathError::kNoConvergence,
                     std::string("No convergence: ") + what + " after " + std::to_string(bound) + " " + unit);
}

} // namespace tarnwick::distrib
