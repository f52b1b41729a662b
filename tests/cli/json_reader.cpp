/*
 * Turns JSON text into a tree of JsonValue by recursive descent, then reads that tree by field
 * name or as numbers. ParseJson makes a short-lived Reader, whose Document parses one value and
 * refuses anything but white space after it; Value calls itself for the members of arrays and
 * objects, and String for keys and texts. The parsing methods share one offset, pos_, which only
 * moves forward, so each starts where the previous one stopped. Errors are thrown, so a caller
 * never receives half a tree.
 */
#include "json_reader.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace formes::clitest {
namespace {

class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}

    JsonValue Document() {
        JsonValue value = Value();
        SkipBlanks();
        if (pos_ != text_.size()) Fail("text after the value");
        return value;
    }

  private:
    // The offset is wherever pos_ stands at the call: a control character at offset 5 has already
    // been consumed and is reported at offset 6.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_) + " in " +
                                 text_);
    }

    // The cast matters because std::isspace is undefined for negative values, which bytes from
    // 0x80 up become where char is signed.
    void SkipBlanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Blanks are skipped even when the character does not match, so this must not be used inside a
    // string, where they are content.
    bool Take(char c) {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }

    // Does not skip blanks, since Value has already done so, nor look at what follows: "truex"
    // yields true, and Document then fails on the x.
    bool TakeWord(const std::string& word) {
        if (text_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }

    JsonValue Value() {
        SkipBlanks();
        if (pos_ >= text_.size()) Fail("unexpected end");
        JsonValue value;
        const char c = text_[pos_];
        if (c == '{') {
            value.kind = JsonValue::Kind::Object;
            ++pos_;
            // The empty object is settled here because the loop insists on a key after the brace
            // and after each comma; {"a":1,} therefore fails in String.
            if (Take('}')) return value;
            do {
                SkipBlanks();
                std::string key = String();
                Expect(':');
                // A repeated key is stored again rather than replaced, and operator[] then finds
                // the first one.
                value.fields.push_back(JsonField{std::move(key), Value()});
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            value.kind = JsonValue::Kind::Array;
            ++pos_;
            if (Take(']')) return value;
            do value.items.push_back(Value());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = String();
        } else if (TakeWord("true") || TakeWord("false")) {
            value.kind = JsonValue::Kind::Bool;
            // c was read before TakeWord moved pos_, so it is still the word's first letter.
            value.boolean = c == 't';
        } else if (TakeWord("null")) {
            value.kind = JsonValue::Kind::Null;
        } else {
            // What matched nothing above is tried as a number, gathered by character set alone:
            // -12.5e3 is kept as those seven characters and converted only by Number or Integer.
            value.kind = JsonValue::Kind::Number;
            const std::size_t start = pos_;
            while (pos_ < text_.size() && std::string_view("+-.eE0123456789").find(text_[pos_]) !=
                                              std::string_view::npos) {
                ++pos_;
            }
            // An empty run means a character that can start no value, such as the ] in [1,].
            if (pos_ == start) Fail("unexpected character");
            value.text = text_.substr(start, pos_ - start);
        }
        return value;
    }

    // Expects pos_ on the opening quote, without skipping blanks, and leaves it just after the
    // closing one.
    std::string String() {
        if (pos_ >= text_.size() || text_[pos_] != '"') Fail("expected a string");
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) Fail("unterminated string");
            const char c = text_[pos_++];
            if (c == '"') return out;
            // Without the cast, bytes of UTF-8 text could be negative and pass for control
            // characters.
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) Fail("unterminated escape");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (pos_ + 4 > text_.size()) Fail("short \\u escape");
                    const unsigned code = std::stoul(text_.substr(pos_, 4), nullptr, 16);
                    pos_ += 4;
                    // U+DC80..U+DCFF: a byte that was not UTF-8, given back as it was.
                    if (code >= 0xDC80 && code <= 0xDCFF)
                        out += char(code - 0xDC00);
                    else if (code < 0x80)
                        out += char(code);
                    else
                        Fail("only ASCII and U+DC80..U+DCFF \\u escapes are expected");
                    break;
                }
                default:
                    Fail("unknown escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the Reader, which ParseJson ensures by using
    // it within one expression.
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

// The reference returned points into this value's own fields, so it lasts no longer than they do.
const JsonValue& JsonValue::operator[](const std::string& key) const {
    if (kind != Kind::Object) throw std::runtime_error("JSON: not an object, looking for " + key);
    for (const auto& [name, value] : fields) {
        if (name == key) return value;
    }
    throw std::runtime_error("JSON: no field " + key);
}

std::vector<std::string> JsonValue::Keys() const {
    std::vector<std::string> keys;
    for (const auto& field : fields) keys.push_back(field.key);
    return keys;
}

double JsonValue::Number() const {
    if (kind != Kind::Number) throw std::runtime_error("JSON: not a number");
    return std::stod(text);
}

// std::stoll stops at the first character it cannot use, so comparing lengths refuses a fraction
// or exponent: "12.0" uses 2 of 4 characters and throws. A number too large for long long throws
// std::out_of_range.
long long JsonValue::Integer() const {
    if (kind != Kind::Number) throw std::runtime_error("JSON: not a number");
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    if (used != text.size()) throw std::runtime_error("JSON: not a whole number: " + text);
    return value;
}

JsonValue ParseJson(const std::string& text) { return Reader(text).Document(); }

}  // namespace formes::clitest
