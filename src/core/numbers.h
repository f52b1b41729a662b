#pragma once
// Reading the numeric fields and writing the displayed numbers, in a locale given
// by its decimal separator (UTF-8, usually "." or ","); the process locale, which
// the window takes from LANG, changes nothing.

#include <string>
#include <string_view>

namespace formes {

// Parses a decimal number as a numeric field holds it: optional blanks around,
// optional sign, digits with at most one decimal separator (at least one digit),
// optional exponent (e or E, optional sign, digits). The value is read into
// extended precision and rounded to a 32-bit float.
// Throws ConversionError for any other text (also for a value beyond the extended
// range) and FloatError when rounding to a 32-bit float overflows.
float ParseFieldNumber(std::string_view text, std::string_view decimalSeparator);

// Text of a number with the mask "0.#": at least one integer digit, one decimal
// shown only when it is not 0, rounded half away from zero.
std::string FormatOneOptionalDecimal(long double value, std::string_view decimalSeparator);

// Text of a number with the mask "00.0": at least two integer digits, exactly one
// decimal, rounded half away from zero.
std::string FormatTwoDigitsOneDecimal(long double value, std::string_view decimalSeparator);

// The row of the results list for one neuron's output: output x 100 in extended
// precision, mask "00.0", then exactly 7 spaces (an output of 0.5 gives "50.0       ").
std::string FormatResultRow(float output, std::string_view decimalSeparator);

}  // namespace formes
