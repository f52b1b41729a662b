/*
 * Reads lines of JSON back into fields and condenses the lines of one point's runs into its
 * summary line. ObjectFields cuts a line into keys and raw value texts without interpreting the
 * values; the caller then passes each text to the reader that suits it, such as StringValue,
 * IntegerValue or ObjectFields again for a nested object. Malformed input ends in InputRejected
 * through a single helper. PointSummary builds on these readers: Add takes the lines one at a time
 * and Line can be asked for the figures so far.
 */
#include "sweep_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "grid_figures.h"
#include "json_output.h"
#include "run_json.h"
#include "session.h"

namespace formes::cli {
namespace {

[[noreturn]] void Malformed(std::string_view what) {
    throw InputRejected("not a line of a sweep: " + std::string(what));
}

void SkipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
}

// Moves past one value (nested objects and arrays, strings with their escapes).
void SkipValue(std::string_view text, std::size_t& at) {
    // On return, at stands just past the value, and the caller checks what follows. Scalars are
    // only delimited here, not validated; that falls to the function that converts them.
    SkipSpace(text, at);
    if (at >= text.size()) Malformed("a value is missing");
    std::int32_t depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not close the
            // string.
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            // A string at depth 0 is the whole value and ends at its closing quote; one inside an
            // object or array is just passed over.
            if (!inString && depth == 0) {
                ++at;
                return;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A bare value has no end mark of its own: in {"a":12} the brace after 12 belongs to
            // the object and must be left for the caller.
            if (depth == 0) return;  // the end of the enclosing value
            if (--depth == 0) {
                ++at;
                return;
            }
        } else if (depth == 0 && (c == ',' || c == ' ')) {
            return;
        }
    }
    // A bare scalar may run to the end of the text, but an open string or bracket may not.
    if (inString || depth != 0) Malformed("a value is cut short");
}

// Lead byte first, then six bits per following byte. U+00E9 takes the second branch: 0xE9 >> 6 is
// 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::uint32_t Hex4(std::string_view text, std::size_t at) {
    std::uint32_t code = 0;
    if (at + 4 > text.size()) Malformed("a \\u escape is cut short");
    // The parse must consume all four characters; on "12g4" it stops at the g and the escape is
    // refused.
    const auto [ptr, error] = std::from_chars(text.data() + at, text.data() + at + 4, code, 16);
    if (error != std::errc() || ptr != text.data() + at + 4) Malformed("a bad \\u escape");
    return code;
}

}  // namespace

// The values are views into the caller's text, which must outlive the returned fields, while the
// keys are decoded copies. Repeated keys are all kept, in order.
std::vector<RawField> ObjectFields(std::string_view object) {
    std::vector<RawField> fields;
    std::size_t at = 0;
    SkipSpace(object, at);
    if (at >= object.size() || object[at] != '{') Malformed("no object");
    ++at;
    SkipSpace(object, at);
    if (at < object.size() && object[at] == '}') return fields;
    for (;;) {
        SkipSpace(object, at);
        const std::size_t keyStart = at;
        if (at >= object.size() || object[at] != '"') Malformed("a key is missing");
        SkipValue(object, at);
        RawField field;
        field.key = StringValue(object.substr(keyStart, at - keyStart));
        SkipSpace(object, at);
        if (at >= object.size() || object[at] != ':') Malformed("a colon is missing");
        ++at;
        SkipSpace(object, at);
        const std::size_t valueStart = at;
        SkipValue(object, at);
        field.value = object.substr(valueStart, at - valueStart);
        fields.push_back(std::move(field));
        SkipSpace(object, at);
        // After a comma the loop expects another key, so a comma just before the closing brace is
        // refused.
        if (at < object.size() && object[at] == ',') {
            ++at;
            continue;
        }
        if (at < object.size() && object[at] == '}') {
            ++at;
            SkipSpace(object, at);
            if (at != object.size()) Malformed("text after the object");
            return fields;
        }
        Malformed("a comma is missing");
    }
}

// With a repeated key the first one wins. The search is linear.
std::string_view FieldOf(const std::vector<RawField>& fields, std::string_view key) {
    for (const RawField& field : fields)
        if (field.key == key) return field.value;
    Malformed("no \"" + std::string(key) + "\"");
}

std::string StringValue(std::string_view json) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') Malformed("not a string");
    std::string out;
    for (std::size_t at = 1; at + 1 < json.size(); ++at) {
        const char c = json[at];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash directly before the closing quote has nothing to escape, as in a text that
        // was cut inside an escape.
        if (++at + 1 >= json.size()) Malformed("an escape is cut short");
        switch (json[at]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = Hex4(json, at + 1);
                // Leaves at on the last hex digit; the loop's own step moves past it.
                at += 4;
                if (code >= 0xDC80 && code <= 0xDCFF) {
                    out += char(code - 0xDC00);  // a byte that was not UTF-8
                    break;
                }
                if (code >= 0xD800 && code < 0xDC00 && at + 6 < json.size() &&
                    json[at + 1] == '\\' && json[at + 2] == 'u') {
                    const std::uint32_t low = Hex4(json, at + 3);
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    at += 6;
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                Malformed("an unknown escape");
        }
    }
    return out;
}

// Unlike ObjectFields, this returns decoded copies, so the items do not depend on the source text.
// An item that is not a string is refused by StringValue.
std::vector<std::string> StringArray(std::string_view json) {
    std::vector<std::string> items;
    std::size_t at = 0;
    SkipSpace(json, at);
    if (at >= json.size() || json[at] != '[') Malformed("not an array");
    ++at;
    SkipSpace(json, at);
    if (at < json.size() && json[at] == ']') return items;
    for (;;) {
        SkipSpace(json, at);
        const std::size_t start = at;
        SkipValue(json, at);
        items.push_back(StringValue(json.substr(start, at - start)));
        SkipSpace(json, at);
        if (at < json.size() && json[at] == ',') {
            ++at;
            continue;
        }
        if (at < json.size() && json[at] == ']') return items;
        Malformed("a comma is missing in an array");
    }
}

// The whole text must be consumed, so "1.5" is refused at the point, and a number outside 64 bits
// is refused too.
std::int64_t IntegerValue(std::string_view json) {
    std::int64_t value = 0;
    const auto [ptr, error] = std::from_chars(json.data(), json.data() + json.size(), value);
    if (json.empty() || error != std::errc() || ptr != json.data() + json.size())
        Malformed("not a whole number: " + std::string(json));
    return value;
}

void PointSummary::Add(std::string_view runLine) {
    const std::vector<RawField> fields = ObjectFields(runLine);
    ++runs_;
    if (FieldOf(fields, "stopped") == "false") ++metRule_;
    recognitions_.push_back(IntegerValue(FieldOf(fields, "recognitions")));
    const std::string_view rate = FieldOf(fields, "rate");
    // A run without a rate still counts in the number of runs and in the median, but leaves the
    // mean and spread untouched.
    if (rate == "null") return;
    double value = 0;
    const auto [ptr, error] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
    if (error != std::errc() || ptr != rate.data() + rate.size()) Malformed("a rate");
    rates_.push_back(value);
}

// Changes nothing in the summary, so more runs can be added afterwards. Without a spread the four
// rate keys are still written, as null, so a reader finds them either way.
std::string PointSummary::Line() const {
    JsonObject rate;
    if (const std::optional<RateSpread> spread = SpreadOf(rates_)) {
        rate.Field("mean", JsonDouble(spread->mean))
            .Field("sd", JsonDouble(spread->sd))
            .Field("min", JsonDouble(spread->min))
            .Field("max", JsonDouble(spread->max));
    } else {
        rate.Field("mean", "null").Field("sd", "null").Field("min", "null").Field("max", "null");
    }
    // Sorts a copy, since the method is const.
    std::vector<std::int64_t> sorted = recognitions_;
    std::sort(sorted.begin(), sorted.end());
    double median = 0;
    if (!sorted.empty()) {
        const std::size_t n = sorted.size();
        // An even count takes the middle of the two central values: 10, 12, 20, 30 gives 6 + 10 =
        // 16. Halving each as a double before adding avoids overflowing the integer sum.
        median = n % 2 ? double(sorted[n / 2])
                       : double(sorted[n / 2 - 1]) / 2 + double(sorted[n / 2]) / 2;
    }
    return JsonObject()
        .Field("point", point_)
        .Field("runs", JsonInteger(runs_))
        .Field("met_rule", JsonInteger(metRule_))
        .Field("rate", rate.Text())
        .Field("median_recognitions", JsonMedian(median))
        .Text();
}

}  // namespace formes::cli
