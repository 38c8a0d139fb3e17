// Fuzz target: what the page hands its module. The first line names the method; the rest is
// the request as the page sends it (JSON: texts, notes, limits; a grid method's fields, rows and
// matrix), or, for "insert", the field's text, the pasted text and the selection's ends, or, for
// "grid-paste" and "matrix-paste", a block pasted into a battery's grid or matrix of three
// tests. Every answer is JSON of the page's shapes.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/InputField.h"
#include "fuzz/Require.h"
#include "web/WebApi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnwick;
    using fuzz::Require;
    using nlohmann::json;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string name(input.substr(0, end));
    const std::string rest(end == std::string_view::npos ? std::string_view() : input.substr(end + 1));

    // The page hands its module UTF-8 made from JavaScript strings; other bytes never come.
    try {
        (void)json(input).dump();
    } catch (const json::exception&) {
        return 0;
    }
    constexpr auto kLength = static_cast<std::size_t>(kMaxInputLength);
    const auto characters = [](const std::string& text) {
        std::size_t count = 0;
        for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    if (name == "insert") {
        // The field's text, a line feed, the pasted text; the selection from the input's size.
        const std::size_t cut = rest.find('\n');
        const std::string current = rest.substr(0, cut);
        const std::string pasted = cut == std::string::npos ? "" : rest.substr(cut + 1);
        const std::size_t start = size % (current.size() + 1), stop = start + size % 3;
        const json answer = json::parse(web::InsertJson(current, start, stop, pasted));
        // In whole or not at all, and never more than a field holds.
        if (answer.at("ok")) Require(characters(answer.at("text").get<std::string>()) <= kLength);
        else Require(!answer.at("message").get<std::string>().empty());
        const json kept = json::parse(web::LengthJson(rest));
        const std::string text = kept.at("text").get<std::string>();
        Require(characters(text) <= kLength);
        Require(kept.at("message").get<std::string>().empty() == (text == rest));
        return 0;
    }
    if (name == "grid-paste" || name == "matrix-paste") {
        const json captions = {"Test 1", "Test 2", "Test 3"};
        const int top = static_cast<int>(size % 4), left = static_cast<int>(size / 4 % 4);
        const bool grid = name == "grid-paste";
        const json answer = json::parse(grid ? web::GridPasteJson("battery", captions.dump(), top, left, rest)
                                             : web::MatrixPasteJson(captions.dump(), json({"Memory", "", ""}).dump(), top,
                                                                    left, rest));
        if (!answer.at("ok")) {
            const std::string message = answer.at("message");
            Require(!message.empty() && message.find('\r') == std::string::npos);
            return 0;
        }
        // Only cells of the grid or below the matrix's diagonal, numbers as a cell keeps them.
        for (const json& cell : answer.at("cells")) {
            const int row = cell.at("row"), column = cell.at("column");
            const std::string text = cell.at("text");
            Require(row >= 0 && row < 3 && column >= 0 && column < (grid ? 4 : 3));
            if (!grid) Require(column < row);
            if (!grid || column > 0) Require(!text.empty() && text.find_first_not_of("-.0123456789eE+") == std::string::npos);
        }
        return 0;
    }
    web::Session session;
    const json answer = json::parse(session.Run(name, rest));
    if (answer.at("ok")) {
        Require(!answer.at("lines").empty());
        Require(json::parse(answer.at("json").get<std::string>()).is_object());
    } else if (answer.contains("in_matrix")) {
        // A grid method's refusal: a field, a grid cell, the matrix or a choice (which names no place).
        const std::string message = answer.at("message");
        Require(!message.empty() && message.find('\r') == std::string::npos);
        Require(answer.at("field").get<int>() >= 0 && answer.at("field").get<int>() <= 3);
    } else if (answer.contains("key")) {
        Require(answer.at("field").get<int>() >= 1);
        Require(answer.at("message").get<std::string>().find('\r') == std::string::npos);
    } else {
        Require(!answer.at("fatal").get<std::string>().empty());
    }
    return 0;
}
