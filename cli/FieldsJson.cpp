/*
 * Turns a method's typed outputs into one JSON object that keeps the fields' order.
 */
#include "cli/FieldsJson.h"

#include <cstdint>
#include <string>
#include <variant>

namespace tarnwick::cli {

nlohmann::ordered_json JsonValue(const analysis::FieldValue& value)
{
    if (const Extended* v = std::get_if<Extended>(&value)) return static_cast<double>(*v);
    if (const std::int64_t* v = std::get_if<std::int64_t>(&value)) return *v;
    if (const std::string* v = std::get_if<std::string>(&value)) return *v;
    // Reached when the value holds none of the three types above.
    return nullptr;
}

nlohmann::ordered_json FieldsJson(const std::vector<analysis::Field>& fields)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // A repeated key would keep its first position but take the later value.
    for (const analysis::Field& field : fields) j[field.Key] = JsonValue(field.Value);
    return j;
}

} // namespace tarnwick::cli
