#pragma once
// A CSV reader as RFC 4180 describes one, for checking what the exports write: the
// rows and their fields with the quotes undone. A line ends with LF, CR LF or a bare
// CR, as strict readers take them, and only outside quotes.

#include <string>
#include <vector>

namespace formes::testing {

inline std::vector<std::vector<std::string>> ReadCsvRows(const std::string& text,
                                                         char separator = ',') {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += c;
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {  // a last line without its end
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace formes::testing
