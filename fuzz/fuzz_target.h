// What every fuzz target provides: libFuzzer's entry for one input, and the inputs it starts
// from, made by code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace afterglaze::fuzz {

std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace afterglaze::fuzz
