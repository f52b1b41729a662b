#pragma once
// The entry point every fuzz target defines: one input, any bytes. Built with
// libFuzzer in the fuzzing build, and with replay_main.cpp in the normal one.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
