#pragma once
// Compact JSON text for the command line's results: the fields of one object in the
// order they are added, values already rendered as JSON.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formes::cli {

// A JSON string literal: quotes, backslashes and control characters escaped, UTF-8
// kept as it is, and every byte that is not part of well-formed UTF-8 (a file name
// in another encoding) written as \udcXX, XX its value (0x80 to 0xFF): the line stays
// valid UTF-8, and a reader gets the bytes back as Python's "surrogateescape" does.
std::string JsonString(std::string_view text);

// A stored 32-bit float as the shortest decimal that reads back to the same float;
// null for infinities and not-a-numbers, which JSON cannot hold.
std::string JsonFloat(float value);

// A double as the shortest decimal that reads back to the same double; null for
// infinities and not-a-numbers.
std::string JsonDouble(double value);

std::string JsonInteger(std::int64_t value);
std::string JsonBool(bool value);

// An array of already rendered values.
std::string JsonArray(const std::vector<std::string>& values);

class JsonObject {
  public:
    // Adds "key": value, value already rendered.
    JsonObject& Field(std::string_view key, std::string value);
    std::string Text() const;

  private:
    std::string body_;
};

}  // namespace formes::cli
