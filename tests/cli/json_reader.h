#pragma once
// A small JSON reader for checking formes-cli's output: objects keep their key order,
// numbers keep their text (so that a float's exact decimal can be compared).

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace formes::clitest {

struct JsonField;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    // A number's digits as written, or a string's decoded bytes: \udcXX gives back
    // the byte XX that formes-cli found outside UTF-8.
    std::string text;
    std::vector<JsonValue> items;
    std::vector<JsonField> fields;  // in the object's order

    // The field of that name; throws when absent or not an object.
    const JsonValue& operator[](const std::string& key) const;
    std::vector<std::string> Keys() const;
    double Number() const;
    long long Integer() const;
};

struct JsonField {
    std::string key;
    JsonValue value;
};

// Parses one JSON value followed by optional white space; throws std::runtime_error
// on anything else.
JsonValue ParseJson(const std::string& text);

}  // namespace formes::clitest
