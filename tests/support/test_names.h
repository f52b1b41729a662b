#pragma once
// Names for parameterised test cases made from their values: letters and digits
// as they are, every other character spelled out, so that a name is readable,
// stable from build to build and accepted by GoogleTest and ctest -R.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace formes::testing {

// "1.5" -> "1Dot5", "-3" -> "Minus3", "  5\t" -> "SpaceSpace5Tab", "" -> "Empty".
inline std::string NameFromText(std::string_view text) {
    if (text.empty()) return "Empty";
    std::string name;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
            name += c;
        } else if (c == '.') {
            name += "Dot";
        } else if (c == ',') {
            name += "Comma";
        } else if (c == ' ') {
            name += "Space";
        } else if (c == '\t') {
            name += "Tab";
        } else if (c == '-') {
            name += "Minus";
        } else if (c == '+') {
            name += "Plus";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "X%02X", u);
            name += hex;
        }
    }
    return name;
}

// The shortest decimal that reads back as the value, without an exponent where
// none is needed: 50 -> "50", 0.04 -> "0.04", 1e-60 -> "1e-60".
inline std::string NumberText(long double value) {
    char text[64];
    const bool plain = std::fabs(value) >= 1 && std::fabs(value) < 1e15L;
    for (int digits = 1; digits <= 21; ++digits) {
        std::snprintf(text, sizeof text, "%.*Lg", digits, value);
        const bool exponent = std::string_view(text).find('e') != std::string_view::npos;
        if (std::strtold(text, nullptr) == value && !(plain && exponent)) break;
    }
    return text;
}

// The float's own shortest decimal, not that of its extended value: 0.1f -> "0.1".
inline std::string NumberText(float value) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return NumberText(std::strtold(text, nullptr));
}

// NumberText with "_" for the point and "Minus" for the sign: 0.5 -> "0_5",
// -0.1f -> "Minus0_1", 1e-60 -> "1eMinus60".
inline std::string NameFromNumber(long double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "MinusInfinity" : "Infinity";
    std::string name;
    for (const char c : NumberText(value)) {
        if (c == '-')
            name += "Minus";
        else if (c == '.')
            name += '_';
        else if (c != '+')
            name += c;
    }
    return name;
}

inline std::string NameFromNumber(float value) {
    if (std::isnan(value) || std::isinf(value))
        return NameFromNumber(static_cast<long double>(value));
    return NameFromNumber(std::strtold(NumberText(value).c_str(), nullptr));
}

}  // namespace formes::testing
