#pragma once
// The text printed by formes-cli --help.

namespace formes::cli {

extern const char* const kHelpText;

}  // namespace formes::cli
