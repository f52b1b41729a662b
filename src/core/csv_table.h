#pragma once
// Tables written as CSV for spreadsheets, as every export of the program writes them.
// Fields are quoted as RFC 4180 says (the separator, a quote, CR or LF inside), and a
// text that a spreadsheet would take for a formula (a first character among
// = + - @ TAB CR) is written after a ' so that it stays text: names come from file
// names, and a file may be called "=HYPERLINK(...).bmp".

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formes {

// How the spreadsheet that opens the file reads it.
struct CsvDialect {
    char separator = ',';
    char decimalMark = '.';  // numbers are written with it
    // A UTF-8 byte order mark first, by which spreadsheets of the Windows world know
    // the encoding instead of reading accents in their own code page.
    bool byteOrderMark = false;
};

// Commas and decimal points, as most programs read CSV.
inline constexpr CsvDialect kPlainCsv{',', '.', false};
// For spreadsheets in French (and most European languages), which separate the
// fields by semicolons and read a decimal comma.
inline constexpr CsvDialect kFrenchSpreadsheetCsv{';', ',', true};

// Whether a field holds a number as the program writes them: an optional minus,
// digits, a decimal point or comma followed by digits, an optional exponent
// ("12", "-0.25", "12,5", "1e-05"). A number is never taken for a formula.
bool IsCsvNumber(std::string_view field);

// One field as `dialect` writes it: a number with the dialect's decimal mark, a
// text neutralised, either quoted when it must be.
std::string CsvField(std::string_view field, const CsvDialect& dialect);

// Builds a table row by row; every line ends with LF.
class CsvWriter {
  public:
    explicit CsvWriter(const CsvDialect& dialect = kPlainCsv);

    void AddRow(std::span<const std::string> fields);
    void AddRow(std::initializer_list<std::string> fields) {
        AddRow(std::span<const std::string>(fields.begin(), fields.size()));
    }

    // The whole file so far.
    const std::string& Text() const { return text_; }

  private:
    CsvDialect dialect_;
    std::string text_;
};

}  // namespace formes
