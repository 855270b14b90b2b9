// Built with -mavx512f: see Pbkdf2LanesBody.h.
#include "engines/zip/Pbkdf2LanesBody.h"
#include "engines/zip/Pbkdf2LanesVariants.h"

void IteratePbkdf2Avx512(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u, std::uint32_t* t,
                         int iterations) {
  using Lanes = std::uint32_t __attribute__((vector_size(64)));
  // Sixteen 32-bit lanes fill one 512-bit vector, so each call takes sixteen chains: 80 words in u
  // and in t.
  IterateLanes<Lanes, 16>(inner, outer, u, t, iterations);
}
