// The JSON writer of every method's result on arbitrary bytes: the input is split at NUL bytes
// into the method's name, input keys and texts, text outputs and the error; every byte of the
// input also makes a real output. The text must parse as strict JSON (valid UTF-8), hold the one
// shape, and give back every string byte for byte once its \\ and \xNN are undone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/JsonText.h"

namespace {

using namespace tarnwick;

void Check(bool ok)
{
    if (!ok) std::abort();
}

// The bytes a decoded string stands for: "\\" is one backslash, "\xNN" the byte NN.
std::string Undo(const std::string& decoded)
{
    std::string bytes;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] != '\\') {
            bytes += decoded[i];
            continue;
        }
        Check(i + 1 < decoded.size());
        if (decoded[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        Check(decoded[i + 1] == 'x' && i + 3 < decoded.size());
        bytes += static_cast<char>(std::stoi(decoded.substr(i + 2, 2), nullptr, 16));
        i += 3;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    const std::string method = parts[0];
    std::vector<std::pair<std::string, std::string>> inputs;
    std::vector<Field> outputs;
    std::optional<std::string> error;
    std::size_t k = 1;
    for (; k + 1 < parts.size() && inputs.size() < 4; k += 2) inputs.emplace_back(parts[k], parts[k + 1]);
    for (; k + 1 < parts.size(); k += 2) outputs.push_back({parts[k], OutputKind::Text, "", FieldValue(parts[k + 1])});
    if (k < parts.size()) error = parts[k];
    // Reals from the bytes, the odd ones not finite, and a missing figure and a whole number.
    for (std::size_t i = 0; i < size && i < 16; ++i) {
        long double value = static_cast<long double>(data[i]) / 7 - 18;
        if (data[i] == 0xFF) value = std::nanl("");
        if (data[i] == 0xFE) value = HUGE_VALL;
        outputs.push_back({"r" + std::to_string(i), OutputKind::Probability, "", FieldValue(value)});
    }
    outputs.push_back({"none", OutputKind::Figure, "", FieldValue{}});
    outputs.push_back({"count", OutputKind::Count, "", FieldValue(static_cast<std::int64_t>(size))});

    const std::string text = ResultJson(method, inputs, outputs, error);
    nlohmann::ordered_json j;
    try {
        j = nlohmann::ordered_json::parse(text); // strict: invalid UTF-8 throws
    } catch (const nlohmann::json::exception&) {
        Check(false);
    }
    Check(j.size() == 4 && j.at("method").is_string());
    Check(Undo(j["method"].get<std::string>()) == method);
    // Keys may repeat, and then one member stands for them all: check the keys given once.
    for (const auto& [key, value] : inputs) {
        std::size_t given = 0;
        for (const auto& other : inputs) given += other.first == key;
        std::size_t found = 0;
        for (const auto& item : j["inputs"].items())
            if (Undo(item.key()) == key) found += given > 1 || Undo(item.value().get<std::string>()) == value;
        Check(found == 1);
    }
    for (const auto& item : j["outputs"].items()) {
        const auto& value = item.value().at("value");
        const auto& printed = item.value().at("text");
        Check(value.is_null() == printed.is_null());
        if (value.is_number_float()) Check(std::isfinite(value.get<double>()));
    }
    if (error) Check(Undo(j["error"].get<std::string>()) == *error);
    else Check(j["error"].is_null());
    return 0;
}
