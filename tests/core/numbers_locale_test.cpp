// The numbers are written and read with the separator they are given, whatever the
// process locale: the window runs in the user's locale, whose C library writes and
// reads a comma in French.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "errors.h"
#include "numbers.h"

namespace formes {
namespace {

// Checks that numbers are formatted and parsed by the separator passed in alone, by running the
// same expectations under three process locales. The fixture switches the whole process to the
// parameter's locale before each test body and restores the earlier one afterwards, so that tests
// run later are not affected. The expected texts are the same in each locale.
class UnderProcessLocale : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // Copied into a string before the switch, because the next setlocale call may overwrite
        // the text the returned pointer refers to.
        saved_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << "the locale " << GetParam()
            << " is not generated on this machine (scripts/install-deps.sh generates it)";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

  private:
    std::string saved_;
};

TEST_P(UnderProcessLocale, NumbersAreWrittenWithTheGivenSeparator) {
    EXPECT_EQ(FormatOneOptionalDecimal(0.1L, ","), "0,1");  // the default init interval
    EXPECT_EQ(FormatOneOptionalDecimal(0.1L, "."), "0.1");
    EXPECT_EQ(FormatOneOptionalDecimal(50, ","), "50");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(0.6L, "."), "00.6");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(6.25L, ","), "06,3");
    // One representable step below 6.25 must go down to 06,2: rounding first to a coarser type
    // would land on the half and give 06,3.
    EXPECT_EQ(FormatTwoDigitsOneDecimal(std::nextafter(6.25L, 0.0L), ","), "06,2");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(99.96875L, ","), "100,0");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(-0.25L, ","), "-00,3");
    EXPECT_EQ(FormatTwoDigitsOneDecimal(1e20L, ","), "100000000000000000000,0");
    EXPECT_EQ(FormatResultRow(0.08104f, ","), "08,1       ");
    EXPECT_EQ(FormatResultRow(0.5f, "."), "50.0       ");
}

TEST_P(UnderProcessLocale, FieldsAreReadWithTheGivenSeparator) {
    EXPECT_EQ(ParseFieldNumber("0,5", ","), 0.5f);
    EXPECT_EQ(ParseFieldNumber("0.5", "."), 0.5f);
    EXPECT_EQ(ParseFieldNumber("2,5e-1", ","), 0.25f);
    EXPECT_THROW(ParseFieldNumber("0.5", ","), ConversionError);
    EXPECT_THROW(ParseFieldNumber("0,5", "."), ConversionError);
}

INSTANTIATE_TEST_SUITE_P(Numbers, UnderProcessLocale,
                         ::testing::Values("C", "C.UTF-8", "fr_FR.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: "fr_FR.UTF-8" becomes "fr_FR_UTF_8".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace formes
