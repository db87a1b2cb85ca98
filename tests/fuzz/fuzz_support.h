#pragma once
// What every fuzz harness here shares: a check that stops the run with the
// failed condition, and a mutator seeded from well-formed inputs made in code.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// Unlike assert, stays on in every build type the fuzzers are built in.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Starts one mutation in eight from a seed, so the fuzzer reaches deep cases
// without a stored corpus.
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

// Defines libFuzzer's custom mutator over the harness's own seeds.
#define FUZZ_MUTATE_FROM_SEEDS(seedList)                                                              \
    extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, \
                                                   unsigned int seed)                                \
    {                                                                                                 \
        return mutateFromSeeds(seedList, data, size, maxSize, seed);                                  \
    }
