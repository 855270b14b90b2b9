// Built with -mavx2: see Pbkdf2LanesBody.h.
#include "engines/zip/Pbkdf2LanesBody.h"
#include "engines/zip/Pbkdf2LanesVariants.h"

void IteratePbkdf2Avx2(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u, std::uint32_t* t,
                       int iterations) {
  using Lanes = std::uint32_t __attribute__((vector_size(32)));
  // Eight 32-bit lanes fill one 256-bit vector, so each call takes eight chains: 40 words in u and
  // in t.
  IterateLanes<Lanes, 8>(inner, outer, u, t, iterations);
}
