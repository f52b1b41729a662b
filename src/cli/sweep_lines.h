#pragma once
// The lines of a sweep read back: the fields of one line of JSON that formes-cli
// wrote, and the summary of a point's runs from their lines, so that a sweep run
// here and one merged from lines written elsewhere give the same summaries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formes::cli {

// The top-level fields of one JSON object, each value as its raw text. Throws
// InputRejected when the text is not one object.
struct RawField {
    std::string key;
    std::string_view value;
};
std::vector<RawField> ObjectFields(std::string_view object);
// The field's raw value; throws InputRejected when it is absent.
std::string_view FieldOf(const std::vector<RawField>& fields, std::string_view key);
// A JSON string's bytes (\udcXX giving back byte XX); throws InputRejected.
std::string StringValue(std::string_view json);
// A JSON array of strings; throws InputRejected.
std::vector<std::string> StringArray(std::string_view json);
// A whole number; throws InputRejected.
std::int64_t IntegerValue(std::string_view json);

// The summary line of one point, fed its runs' lines in order.
class PointSummary {
  public:
    explicit PointSummary(std::string pointJson) : point_(std::move(pointJson)) {}
    // Throws InputRejected when the line lacks a field of a run.
    void Add(std::string_view runLine);
    // {"point":{..},"runs":n,"met_rule":k,"rate":{"mean":..,"sd":..,"min":..,"max":..},
    //  "median_recognitions":..}; the rate's figures are over the runs with a rate.
    std::string Line() const;

  private:
    std::string point_;
    std::int64_t runs_ = 0;
    std::int64_t metRule_ = 0;
    std::vector<double> rates_;
    std::vector<std::int64_t> recognitions_;
};

}  // namespace formes::cli
