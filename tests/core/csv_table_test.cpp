// The one CSV writer of the exports: quoting as RFC 4180 says, texts that a
// spreadsheet would run as formulas kept as text, numbers left alone, and the dialect
// of French spreadsheets.

#include "csv_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "test_names.h"

namespace formes {
namespace {

struct FieldCase {
    std::string field;
    std::string plain;   // as kPlainCsv writes it
    std::string french;  // as kFrenchSpreadsheetCsv writes it
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << "field \"" << c.field << "\" plain \"" << c.plain << "\" french \"" << c.french << "\"";
}

class CsvFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFields, AreWrittenAsASpreadsheetMustReadThem) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(CsvField(c.field, kPlainCsv), c.plain);
    EXPECT_EQ(CsvField(c.field, kFrenchSpreadsheetCsv), c.french);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvFields,
    ::testing::Values(FieldCase{"", "", ""}, FieldCase{"left", "left", "left"},
                      // Formulas and what a spreadsheet takes for one.
                      FieldCase{"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"",
                                "\"'=HYPERLINK(\"\"http://x\"\")\""},
                      FieldCase{"=1+1", "'=1+1", "'=1+1"}, FieldCase{"+33", "'+33", "'+33"},
                      FieldCase{"-2+3", "'-2+3", "'-2+3"}, FieldCase{"-x", "'-x", "'-x"},
                      FieldCase{"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
                      FieldCase{"\t=1", "'\t=1", "'\t=1"},
                      FieldCase{"\r=1", "\"'\r=1\"", "\"'\r=1\""},
                      // Only the first character makes a formula.
                      FieldCase{"a=1", "a=1", "a=1"},
                      // Quoting: the separator, quotes, bare CR, LF, CRLF.
                      FieldCase{"a,b", "\"a,b\"", "a,b"}, FieldCase{"a;b", "a;b", "\"a;b\""},
                      FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"cr\rcr", "\"cr\rcr\"", "\"cr\rcr\""},
                      FieldCase{"lf\nlf", "\"lf\nlf\"", "\"lf\nlf\""},
                      FieldCase{"é ü", "é ü", "é ü"}),
    [](const auto& info) { return formes::testing::NameFromText(info.param.field); });

INSTANTIATE_TEST_SUITE_P(
    Numbers, CsvFields,
    ::testing::Values(FieldCase{"12", "12", "12"}, FieldCase{"-3", "-3", "-3"},
                      FieldCase{"0.7310586", "0.7310586", "0,7310586"},
                      FieldCase{"-0.25", "-0.25", "-0,25"}, FieldCase{"1e-05", "1e-05", "1e-05"},
                      FieldCase{"-2.5E+30", "-2.5E+30", "-2,5E+30"},
                      // The window's figures in a French locale: already a comma.
                      FieldCase{"-12,5", "\"-12,5\"", "-12,5"},
                      // Not numbers: neutralised as texts are.
                      FieldCase{"-", "'-", "'-"}, FieldCase{"-.5", "'-.5", "'-.5"},
                      FieldCase{"-1.", "'-1.", "'-1."}, FieldCase{"-1e", "'-1e", "'-1e"},
                      FieldCase{"1.2.3", "1.2.3", "1.2.3"}),
    [](const auto& info) { return formes::testing::NameFromText(info.param.field); });

TEST(CsvWriter, EveryRowReadsBackWholeInBothDialects) {
    const std::vector<std::vector<std::string>> table = {
        {"classe", "nom", "poids"},
        {"0", "cr\rcr", "-0.5"},
        {"1", "two\r\nlines", "0.25"},
        {"2", "a;b,\"c\"", "1e-05"},
    };
    for (const CsvDialect& dialect : {kPlainCsv, kFrenchSpreadsheetCsv}) {
        CsvWriter writer(dialect);
        for (const std::vector<std::string>& row : table) writer.AddRow(row);
        std::string text = writer.Text();
        if (dialect.byteOrderMark) {
            ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
            text.erase(0, 3);
        }
        const std::vector<std::vector<std::string>> rows =
            formes::testing::ReadCsvRows(text, dialect.separator);
        ASSERT_EQ(rows.size(), table.size()) << text;
        for (std::size_t r = 0; r < table.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 3u) << r;
            EXPECT_EQ(rows[r][1], table[r][1]);
            std::string weight = table[r][2];
            if (dialect.decimalMark == ',') std::replace(weight.begin(), weight.end(), '.', ',');
            EXPECT_EQ(rows[r][2], weight);
        }
    }
}

TEST(CsvWriter, ThePlainDialectHasNoByteOrderMarkAndEndsLinesWithLf) {
    CsvWriter writer;
    writer.AddRow({"a", "b"});
    writer.AddRow({"1", "2.5"});
    EXPECT_EQ(writer.Text(), "a,b\n1,2.5\n");
    CsvWriter french(kFrenchSpreadsheetCsv);
    french.AddRow({"a", "b"});
    french.AddRow({"1", "2.5"});
    EXPECT_EQ(french.Text(),
              "\xEF\xBB\xBF"
              "a;b\n1;2,5\n");
}

}  // namespace
}  // namespace formes
