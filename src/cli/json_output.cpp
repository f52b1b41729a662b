/*
 * Renders values as compact JSON text by joining strings. The scalar functions each return one
 * finished JSON value, while JsonArray and JsonObject::Field put such values together as they
 * come, without checking or escaping them, so the caller must render each value first. Only an
 * object's keys are escaped on the way in.
 */
#include "json_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "utf8_sequence.h"

namespace formes::cli {

namespace {

void AppendEscape(std::string& out, unsigned code) {
    // An escape is six characters and the terminating null, 7 bytes in all, as long as the code
    // fits in 16 bits.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const std::size_t length = Utf8SequenceLength(text.substr(at));
        if (length == 0) {
            // Not UTF-8: the byte as the lone surrogate U+DC80 + (byte - 0x80), as
            // Python's "surrogateescape" does, which gives the bytes back.
            AppendEscape(out, 0xDC00u + static_cast<unsigned char>(c));
            // One byte only, so that a well-formed sequence starting at the very next byte is
            // still recognised.
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        ++at;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    AppendEscape(out, static_cast<unsigned char>(c));
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}

std::string JsonFloat(float value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    // The float overload matters: 0.1f gives 0.1, where the same value widened to double would
    // give 0.10000000149011612.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string JsonDouble(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string JsonInteger(std::int64_t value) { return std::to_string(value); }

std::string JsonBool(bool value) { return value ? "true" : "false"; }

std::string JsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i];
    }
    out += ']';
    return out;
}

JsonObject& JsonObject::Field(std::string_view key, std::string value) {
    // A non-empty body means that a field is already there, since each one leaves at least its
    // quoted key and a colon.
    if (!body_.empty()) body_ += ',';
    body_ += JsonString(key);
    body_ += ':';
    body_ += value;
    return *this;
}

std::string JsonObject::Text() const { return "{" + body_ + "}"; }

}  // namespace formes::cli
