#include "numbers.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "fp_status.h"

namespace formes {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowNotANumber(std::string_view text) {
    throw ConversionError("« " + std::string(text) + " » n'est pas un nombre valide");
}

// The text in the C locale's form (point as separator), or empty when the text is
// not a number of the accepted grammar.
std::string NormalizedNumber(std::string_view text, std::string_view separator) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    const std::string_view body = text.substr(begin, end - begin);

    std::string out;
    std::size_t i = 0;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) out += body[i++];
    std::size_t digits = 0;
    while (i < body.size() && IsDigit(body[i])) {
        out += body[i++];
        ++digits;
    }
    if (!separator.empty() && body.substr(i, separator.size()) == separator) {
        i += separator.size();
        out += '.';
        while (i < body.size() && IsDigit(body[i])) {
            out += body[i++];
            ++digits;
        }
    }
    if (digits == 0) return {};
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) out += body[i++];
        std::size_t exponentDigits = 0;
        while (i < body.size() && IsDigit(body[i])) {
            out += body[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) return {};
    }
    if (i != body.size()) return {};
    return out;
}

// strtold follows the process locale; the window may have set another one.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// A value rounded half away from zero to one decimal: its sign, its integer
// digits and its tenths digit.
struct OneDecimal {
    bool negative = false;
    std::string integerDigits;
    char tenths = '0';
};

// glibc prints the exact binary value to the digits asked for, correctly rounded
// at the last one. Only the hundredths digit decides the rounding (5 and above go
// away from zero, ties included); the 60 digits after it keep a value just below
// a tie from being carried up, for every magnitude the displays meet.
OneDecimal RoundToOneDecimal(long double value) {
    // The largest finite long double has 4933 integer digits.
    char buffer[5120];
    std::snprintf(buffer, sizeof buffer, "%.60Lf", std::fabs(value));
    const std::string text(buffer);

    // The C library writes the decimal separator of the process locale (a comma in
    // French, more than one byte in some locales): the digits are found around it,
    // whatever it is.
    const std::size_t separator = text.find_first_not_of("0123456789");
    const std::size_t fraction = text.find_first_of("0123456789", separator);
    OneDecimal out;
    out.integerDigits = text.substr(0, separator);
    out.tenths = text[fraction];
    if (text[fraction + 1] >= '5') {
        // Add one tenth, carrying through the integer digits.
        if (out.tenths != '9') {
            ++out.tenths;
        } else {
            out.tenths = '0';
            std::size_t k = out.integerDigits.size();
            while (k > 0 && out.integerDigits[k - 1] == '9') out.integerDigits[--k] = '0';
            if (k == 0)
                out.integerDigits.insert(out.integerDigits.begin(), '1');
            else
                ++out.integerDigits[k - 1];
        }
    }
    const bool zero =
        out.tenths == '0' && out.integerDigits.find_first_not_of('0') == std::string::npos;
    out.negative = std::signbit(value) && !zero;
    return out;
}

std::string NonFinite(long double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

}  // namespace

float ParseFieldNumber(std::string_view text, std::string_view decimalSeparator) {
    const std::string normalized = NormalizedNumber(text, decimalSeparator);
    if (normalized.empty()) ThrowNotANumber(text);
    errno = 0;
    const long double value = strtold_l(normalized.c_str(), nullptr, CLocale());
    if (errno == ERANGE && std::isinf(value)) ThrowNotANumber(text);

    ClearFloatFaults();
    const float rounded = float(value);
    ThrowOnFloatFaultIn(rounded);
    return rounded;
}

std::string FormatOneOptionalDecimal(long double value, std::string_view decimalSeparator) {
    if (!std::isfinite(value)) return NonFinite(value);
    const OneDecimal d = RoundToOneDecimal(value);
    std::string out = d.negative ? "-" : "";
    out += d.integerDigits;
    if (d.tenths != '0') {
        out += decimalSeparator;
        out += d.tenths;
    }
    return out;
}

std::string FormatTwoDigitsOneDecimal(long double value, std::string_view decimalSeparator) {
    if (!std::isfinite(value)) return NonFinite(value);
    const OneDecimal d = RoundToOneDecimal(value);
    std::string out = d.negative ? "-" : "";
    if (d.integerDigits.size() < 2) out += '0';
    out += d.integerDigits;
    out += decimalSeparator;
    out += d.tenths;
    return out;
}

std::string FormatResultRow(float output, std::string_view decimalSeparator) {
    const long double percent = static_cast<long double>(output) * 100;
    return FormatTwoDigitsOneDecimal(percent, decimalSeparator) + "       ";
}

}  // namespace formes
