// The entry points every fuzz target defines, as libFuzzer calls them; the corpus replay driver
// calls them the same way.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
