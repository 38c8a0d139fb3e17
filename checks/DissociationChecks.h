#pragma once
// Checking of the eight inputs of a two-task case (controls' means, SDs, correlation and
// size, the patient's two scores), with the worksheet's conversion, range rules and messages.
#include <array>
#include <cstdint>
#include <string>

namespace tarnwick {

inline constexpr int kDissociationInputCount = 8;

// Captions of the two-task inputs 1 to 8; each also names its field in the messages.
// The first six are the control sample's data.
inline constexpr std::array<const char*, kDissociationInputCount> kDissociationInputCaptions{
    "Mean of the control sample on task A:",
    "Standard deviation of the control sample on task A:",
    "Mean of the control sample on task B:",
    "Standard deviation of the control sample on task B:",
    "Correlation between the two tasks in the control sample:",
    "Sample size of the control sample:",
    "Individual's score on task A:",
    "Individual's score on task B:",
};

// The checked inputs of one two-task case.
struct DissociationInputs {
    double MeanA = 0, SDA = 0;
    double MeanB = 0, SDB = 0;
    double R = 0; // correlation of the tasks in the controls, -1 < R < 1
    std::int32_t N = 0;
    double ScoreA = 0, ScoreB = 0;
};

// The correlation message unless -1 < value < 1; empty when it passes.
std::string CorrelationProblem(const std::string& label, double value, const std::string& text);

// Verdict on the eight inputs checked in field order; the first rejection wins.
struct DissociationVerdict {
    bool Ok = false;
    int Field = 0; // 1-based field rejected, 0 when Ok
    std::string Message;
    DissociationInputs Inputs;
};

DissociationVerdict CheckDissociationInputs(const std::array<std::string, kDissociationInputCount>& texts);

} // namespace tarnwick
