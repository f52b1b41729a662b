// The numeric fields' parser on any text: a float, a ConversionError or a
// FloatError, nothing else; a value read is written back with both display masks.
// The first byte chooses the decimal separator: the point, the comma or a separator
// of two bytes in UTF-8 (U+066B).

#include <string_view>

#include "errors.h"
#include "fuzz_target.h"
#include "numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view kSeparators[] = {".", ",", "\xd9\xab"};
    const std::string_view separator = kSeparators[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const float value = formes::ParseFieldNumber(text, separator);
        formes::FormatOneOptionalDecimal(value, separator);
        formes::FormatTwoDigitsOneDecimal(value, separator);
        formes::FormatResultRow(value, separator);
    } catch (const formes::ConversionError&) {
    } catch (const formes::FloatError&) {
    }
    return 0;
}
