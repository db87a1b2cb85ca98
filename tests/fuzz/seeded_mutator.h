#pragma once
// Starts one mutation in eight from a well-formed input made in code, so the
// fuzzer reaches deep cases without a stored corpus.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

inline std::size_t mutateFromSeeds(const std::vector<std::vector<std::uint8_t>>& seeds, std::uint8_t* data,
                                   std::size_t size, std::size_t maxSize, unsigned int seed)
{
    std::minstd_rand rng(seed);
    if (rng() % 8 == 0) {
        const auto& start = seeds[rng() % seeds.size()];
        size = std::min(start.size(), maxSize);
        std::memcpy(data, start.data(), size);
        if (rng() % 2 == 0)
            return size;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
