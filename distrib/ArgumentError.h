#pragma once
// Errors raised by the distributions library.
#include <stdexcept>
#include <string>

namespace tarnwick::distrib {

// Message numbers of the argument checks.
enum MessageNo : int {
    kParam1Above = 1301,
    kParam1AtLeast = 1302,
    kParam1Below = 1303,
    kParam2Above = 1305,
    kParam2AtLeast = 1306,
    kParam2Below = 1307,
    kParam3Above = 1309,
    kParam3AtLeast = 1310,
    kParam3Below = 1311,
    kAtMost = 1315,
    kArgumentTooLarge = 1361,
    kNoVariance = 1363,
};

// Text of message number n; for bound checks it ends where the bound is appended.
std::string MessageText(int messageNo);

// A bad argument or parameter.
class EArgumentError : public std::runtime_error {
public:
    EArgumentError(int messageNo, const std::string& message)
        : std::runtime_error(message), messageNo_(messageNo) {}
    int MessageNo() const noexcept { return messageNo_; }

private:
    int messageNo_;
};

// A floating-point fault (invalid operation, division by zero, overflow), or an iteration
// that reached its bound without converging.
class EMathError : public std::runtime_error {
public:
    enum Kind { kInvalidOp, kZeroDivide, kOverflow, kNoConvergence };
    explicit EMathError(Kind kind);
    EMathError(Kind kind, const std::string& message);
    Kind FaultKind() const noexcept { return kind_; }

private:
    Kind kind_;
};

[[noreturn]] void RaiseMathError(EMathError::Kind kind);

// Raises EMathError(kNoConvergence): "No convergence: <what> after <bound> <unit>".
[[noreturn]] void RaiseNoConvergence(const char* what, long long bound, const char* unit);

} // namespace tarnwick::distrib
