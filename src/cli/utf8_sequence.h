#pragma once
// Well-formed UTF-8 (RFC 3629), for the texts the command line writes out: a file
// name may hold bytes of another encoding, which JSON and shell lines must spell.

#include <cstddef>
#include <string_view>

namespace formes::cli {

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when none
// starts there (a stray continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace formes::cli
