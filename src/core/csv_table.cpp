/*
 * Turns rows of strings into one CSV text that grows in memory. A row goes field by field through
 * CsvField, which sorts numbers from text with IsCsvNumber, rewrites or neutralises the content
 * and only then decides on quotes. The dialect is copied at construction, so one table keeps a
 * single separator and decimal mark throughout.
 */
#include "csv_table.h"

#include <algorithm>

namespace formes {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves `at` past a run of digits; false when there was none.
bool SkipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at > start;
}

// What a spreadsheet evaluates when a cell starts with it.
bool StartsLikeAFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

bool IsCsvNumber(std::string_view field) {
    std::size_t at = 0;
    if (at < field.size() && field[at] == '-') ++at;
    if (!SkipDigits(field, at)) return false;
    if (at < field.size() && (field[at] == '.' || field[at] == ',')) {
        ++at;
        if (!SkipDigits(field, at)) return false;
    }
    if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) {
        ++at;
        if (at < field.size() && (field[at] == '-' || field[at] == '+')) ++at;
        // Digits are required after the exponent letter, so "1e" and "1e+" are texts.
        if (!SkipDigits(field, at)) return false;
    }
    return at == field.size();
}

std::string CsvField(std::string_view field, const CsvDialect& dialect) {
    std::string text;
    if (IsCsvNumber(field)) {
        text = field;
        std::replace(text.begin(), text.end(), '.', dialect.decimalMark);
    } else {
        // A text such as "-5 cm" fails IsCsvNumber and comes here, whereas "-5" keeps its minus
        // without an apostrophe.
        if (StartsLikeAFormula(field)) text = '\'';
        text += field;
    }
    // The closing zero ends the character list, which find_first_of reads as a C string.
    const char mustQuote[] = {dialect.separator, '"', '\r', '\n', '\0'};
    if (text.find_first_of(mustQuote) == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted += '"';
}

CsvWriter::CsvWriter(const CsvDialect& dialect) : dialect_(dialect) {
    if (dialect_.byteOrderMark) text_ = "\xEF\xBB\xBF";
}

void CsvWriter::AddRow(std::span<const std::string> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text_ += dialect_.separator;
        text_ += CsvField(fields[i], dialect_);
    }
    text_ += '\n';
}

}  // namespace formes
