#pragma once
// Reading the one JSON shape every method's --json gives: method, inputs, outputs (each with its
// full-precision value and its printed text) and error.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace tarnwick::test_support {

template <class Json>
const Json& Output(const Json& j, const std::string& key)
{
    return j.at("outputs").at(key);
}
template <class Json>
const Json& Text(const Json& j, const std::string& key)
{
    return Output(j, key).at("text");
}
template <class Json>
const Json& Value(const Json& j, const std::string& key)
{
    return Output(j, key).at("value");
}

// An output as a batch cell shows it: its printed text, "" when not computed.
template <class Json>
std::string Cell(const Json& j, const std::string& key)
{
    const Json& text = Text(j, key);
    return text.is_null() ? std::string() : text.template get<std::string>();
}

// The members of the shape (in order, when read in order) and nothing else; `method` names the method.
template <class Json>
void ExpectResultShape(const Json& j, const std::string& method)
{
    ASSERT_TRUE(j.is_object());
    std::string members;
    for (const auto& item : j.items()) members += item.key() + " ";
    if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) EXPECT_EQ(members, "method inputs outputs error ");
    else EXPECT_EQ(members, "error inputs method outputs ");
    EXPECT_EQ(j.at("method"), method);
    for (const auto& input : j.at("inputs").items()) EXPECT_TRUE(input.value().is_string()) << input.key();
    for (const auto& output : j.at("outputs").items()) {
        std::string parts;
        for (const auto& part : output.value().items()) parts += part.key() + " ";
        if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) EXPECT_EQ(parts, "value text ") << output.key();
        else EXPECT_EQ(parts, "text value ") << output.key();
        EXPECT_EQ(output.value().at("text").is_null(), output.value().at("value").is_null()) << output.key();
    }
    EXPECT_TRUE(j.at("error").is_null() || j.at("error").is_string());
}

} // namespace tarnwick::test_support
