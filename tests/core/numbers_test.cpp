/*
 * Pins down how field texts become floats and how numbers become display text, through tables of
 * cases run by parameterized tests, plus single tests for the rest. Each table has a struct for
 * its rows, a PrintTo that GoogleTest calls to show a row in a failure, and a generator that turns
 * the row into a test name. Parsing fails in two ways: ConversionError for text that is not a
 * valid number, FloatError for a number too large for a float.
 */
#include "numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

#include "errors.h"
#include "test_names.h"

namespace formes {
namespace {

struct ParseCase {
    const char* text;
    const char* separator;
    float expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" with separator \"" << c.separator << "\" -> " << c.expected;
}

// The text spelled out, then the separator when it is not the point.
std::string ParseCaseName(std::string_view text, std::string_view separator) {
    // Names must be unique within a suite, hence the suffix: the same text with another separator
    // would otherwise collide.
    return testing::NameFromText(text) +
           (separator == "." ? "" : "_Separator" + testing::NameFromText(separator));
}

class ParseFieldNumberAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFieldNumberAccepts, TextInTheLocalesForm) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseFieldNumber(c.text, c.separator), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseFieldNumberAccepts,
    ::testing::Values(ParseCase{"0.1", ".", 0.1f}, ParseCase{"0,5", ",", 0.5f},
                      ParseCase{"  5\t", ".", 5.0f}, ParseCase{"-3", ".", -3.0f},
                      ParseCase{"+2", ".", 2.0f}, ParseCase{"1.", ".", 1.0f},
                      ParseCase{".25", ".", 0.25f}, ParseCase{"1e3", ".", 1000.0f},
                      ParseCase{"2,5E-1", ",", 0.25f},
                      ParseCase{"1e-60", ".", 0.0f},  // below float: silent underflow
                      ParseCase{"3.4028234e38", ".", FLT_MAX}),
    [](const auto& info) { return ParseCaseName(info.param.text, info.param.separator); });

// Some locales use a separator of more than one byte in UTF-8 (U+066B).
TEST(ParseFieldNumber, AcceptsAMultiByteSeparator) {
    // The literal is split because a hex escape takes all the hex digits that follow: \xab5 would
    // be read as one escape.
    EXPECT_EQ(ParseFieldNumber("1\xd9\xab"
                               "5",
                               "\xd9\xab"),
              1.5f);
}

// Read into extended first, then rounded once to float: 16777217 lies halfway
// between two floats and rounds to even, 16777217.000001 rounds up.
TEST(ParseFieldNumber, RoundsTheExtendedValueToFloat) {
    EXPECT_EQ(ParseFieldNumber("16777217", "."), 16777216.0f);
    // The millionth has to survive the first read: lost there, the value would be the tie again
    // and give 16777216.
    EXPECT_EQ(ParseFieldNumber("16777217.000001", "."), 16777218.0f);
}

struct RejectedText {
    const char* text;
    const char* separator;
};

void PrintTo(const RejectedText& c, std::ostream* os) {
    *os << '"' << c.text << "\" with separator \"" << c.separator << '"';
}

class ParseFieldNumberRejects : public ::testing::TestWithParam<RejectedText> {};

TEST_P(ParseFieldNumberRejects, WithTheTextInTheMessage) {
    const auto [text, separator] = GetParam();
    try {
        ParseFieldNumber(text, separator);
        // Reached only if the text was accepted; without it a parse that throws nothing would
        // pass. An exception of another type escapes the catch and fails the test too.
        FAIL() << "accepted " << text;
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  std::string("« ") + text + " » n'est pas un nombre valide");
    }
}

// strtold on its own would take "inf", "nan" and "0x10", and would stop quietly after the first
// number in "1.2.3" or "1 2"; here the whole text must be a plain decimal number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseFieldNumberRejects,
    ::testing::Values(RejectedText{"", "."}, RejectedText{"  ", "."}, RejectedText{"abc", "."},
                      RejectedText{"1.5", ","}, RejectedText{"1,5", "."}, RejectedText{".", "."},
                      RejectedText{"1e", "."}, RejectedText{"1e+", "."}, RejectedText{"1.2.3", "."},
                      RejectedText{"--1", "."}, RejectedText{"1 2", "."}, RejectedText{"inf", "."},
                      RejectedText{"nan", "."}, RejectedText{"0x10", "."},
                      RejectedText{"1e5000", "."}),  // beyond extended
    [](const auto& info) { return ParseCaseName(info.param.text, info.param.separator); });

// 1e39 fits in extended but exceeds FLT_MAX, about 3.4e38, so it fails only at the conversion to
// float; 1e5000 in the table above is already too large for extended and gives a ConversionError.
TEST(ParseFieldNumber, OverflowOfTheFloatIsAFloatError) {
    EXPECT_THROW(ParseFieldNumber("1e39", "."), FloatError);
    EXPECT_THROW(ParseFieldNumber("-3.5e38", "."), FloatError);
    // This block passes when nothing is thrown, so the EXPECT_THROW lines above are what require
    // the exception; it checks only the message.
    try {
        ParseFieldNumber("1e39", ".");
    } catch (const FloatError& error) {
        EXPECT_STREQ(error.what(), "dépassement de capacité en virgule flottante");
    }
}

// The value is extended so that a row can sit one step below a half. A minus sign is not counted
// in the two digits, -0.25 giving -00.3, and it is dropped when the result rounds to zero, as for
// -0.01.
struct FormatCase {
    long double value;
    const char* oneOptionalDecimal;   // "0.#"
    const char* twoDigitsOneDecimal;  // "00.0"
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << testing::NumberText(c.value) << " -> \"" << c.oneOptionalDecimal << "\", \""
        << c.twoDigitsOneDecimal << '"';
}

class DisplayedNumbers : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayedNumbers, RoundHalfAwayFromZero) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatOneOptionalDecimal(c.value, "."), c.oneOptionalDecimal) << double(c.value);
    EXPECT_EQ(FormatTwoDigitsOneDecimal(c.value, "."), c.twoDigitsOneDecimal) << double(c.value);
}

// The halves are exact binary values; printf would round 6.25 and 2.25 to even.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DisplayedNumbers,
    ::testing::Values(FormatCase{50, "50", "50.0"}, FormatCase{4, "4", "04.0"},
                      FormatCase{100, "100", "100.0"}, FormatCase{0, "0", "00.0"},
                      FormatCase{6.25L, "6.3", "06.3"}, FormatCase{2.25L, "2.3", "02.3"},
                      FormatCase{0.75L, "0.8", "00.8"}, FormatCase{0.04L, "0", "00.0"},
                      FormatCase{9.96875L, "10", "10.0"}, FormatCase{99.96875L, "100", "100.0"},
                      FormatCase{12.34L, "12.3", "12.3"}, FormatCase{-0.25L, "-0.3", "-00.3"},
                      FormatCase{-0.01L, "0", "00.0"},
                      // Just below a half: 6.25 minus one unit of the extended value.
                      FormatCase{std::nextafter(6.25L, 0.0L), "6.2", "06.2"}),
    [](const auto& info) { return testing::NameFromNumber(info.param.value); });

TEST(DisplayedNumbers, UseTheGivenSeparator) {
    EXPECT_EQ(FormatOneOptionalDecimal(87.5L, ","), "87,5");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(4.5L, "\xd9\xab"),
              "04\xd9\xab"
              "5");
}

TEST(DisplayedNumbers, NonFiniteValuesHaveAText) {
    EXPECT_EQ(FormatOneOptionalDecimal(std::nanl(""), "."), "NAN");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(-HUGE_VALL, "."), "-INF");
}

TEST(FormatResultRow, OutputInPercentThenSevenSpaces) {
    EXPECT_EQ(FormatResultRow(0.5f, "."), "50.0       ");
    EXPECT_EQ(FormatResultRow(0.04f, "."), "04.0       ");
    // The seven spaces are a fixed suffix, not padding to a width: this row has 12 characters, the
    // one for 0.5 has 11.
    EXPECT_EQ(FormatResultRow(1.0f, "."), "100.0       ");
    EXPECT_EQ(FormatResultRow(0.0625f, ","), "06,3       ");  // 6.25 exactly: away from zero
    EXPECT_EQ(FormatResultRow(0.0f, "."), "00.0       ");
}

}  // namespace
}  // namespace formes
