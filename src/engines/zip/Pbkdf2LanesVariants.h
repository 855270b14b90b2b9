#pragma once

#include <cstdint>

// The lane variants, each in its own source file built for its instruction
// set: width chains of five words each in u and t (see IteratePbkdf2).
void IteratePbkdf2Avx512(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u, std::uint32_t* t,
                         int iterations);
void IteratePbkdf2Avx2(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u, std::uint32_t* t,
                       int iterations);
