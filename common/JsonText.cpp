/*
 * Builds JSON by appending to one growing string. ResultJson writes the frame and the separators,
 * and hands keys and texts to AppendJsonString and full-precision values to AppendJsonValue, which
 * passes its own strings on to AppendJsonString. That one asks Utf8Length at each position whether
 * to copy a sequence or escape a byte. No state is kept between calls.
 */
#include "common/JsonText.h"

#include <cmath>
#include <variant>

namespace tarnwick {

std::size_t Utf8Length(std::string_view s, std::size_t i)
{
    // Past the end this reads as 0, which is no continuation byte, so a sequence cut off by the
    // end of the text counts as invalid.
    const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const auto cont = [&](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
    const unsigned c = at(i);
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
        // surrogate.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0 the bound bars overlong forms, after F4 code points above U+10FFFF.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF", kLowerHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            // Two backslashes go out and decode to one: byte FF is written as \\xFF and reads back
            // as \xFF.
            out += "\\\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        // Four backslashes decode to two, so a typed \xFF reads back as \\xFF and is not mistaken
        // for an escaped byte.
        case '\\': out += "\\\\\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kLowerHex[c >> 4];
                out += kLowerHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

void AppendJsonValue(std::string& out, const FieldValue& value)
{
    if (const long double* v = std::get_if<long double>(&value)) {
        // Tested as a double because FieldText writes the double: a long double beyond that range
        // turns infinite and becomes null.
        if (std::isfinite(static_cast<double>(*v))) out += FieldText(value);
        else out += "null";
    } else if (std::holds_alternative<std::int64_t>(value)) {
        out += FieldText(value);
    } else if (const std::string* v = std::get_if<std::string>(&value)) {
        AppendJsonString(out, *v);
    } else {
        out += "null";
    }
}

std::string ResultJson(std::string_view method, const std::vector<std::pair<std::string, std::string>>& inputs,
                       const std::vector<Field>& outputs, const std::optional<std::string>& error,
                       const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::string out = "{\n  \"method\": ";
    AppendJsonString(out, method);
    out += ",\n  \"inputs\": {";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        AppendJsonString(out, inputs[i].first);
        out += ": ";
        AppendJsonString(out, inputs[i].second);
    }
    out += inputs.empty() ? "}" : "\n  }";
    out += ",\n  \"outputs\": {";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        AppendJsonString(out, outputs[i].Key);
        out += ": {\"value\": ";
        AppendJsonValue(out, outputs[i].Value);
        out += ", \"text\": ";
        // A real that is not finite is no figure: null as its value is, never "nan" or "inf".
        const long double* real = std::get_if<long double>(&outputs[i].Value);
        // The point is passed explicitly, so the text does not follow the separator set for
        // reports.
        const std::optional<std::string> text =
            real && !std::isfinite(static_cast<double>(*real)) ? std::nullopt : PrintedText(outputs[i], '.');
        if (text) AppendJsonString(out, *text);
        else out += "null";
        out += "}";
    }
    out += outputs.empty() ? "}" : "\n  }";
    out += ",\n  \"error\": ";
    if (error) AppendJsonString(out, *error);
    else out += "null";
    for (const auto& [key, json] : extra) {
        out += ",\n  ";
        AppendJsonString(out, key);
        out += ": ";
        // Appended as it stands, without escaping, so the caller must supply complete, valid JSON.
        out += json;
    }
    return out + "\n}\n";
}

} // namespace tarnwick
