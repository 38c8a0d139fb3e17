#pragma once
// A method's outputs as JSON.
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Dissociation.h"

namespace tarnwick::cli {

// A value at full precision: a real as the double nearest it, a whole number, a text; null
// when missing.
nlohmann::ordered_json JsonValue(const analysis::FieldValue& value);

// The outputs under their keys, in output order.
nlohmann::ordered_json FieldsJson(const std::vector<analysis::Field>& fields);

} // namespace tarnwick::cli
