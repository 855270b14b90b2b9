#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The iterations after the first of PBKDF2-HMAC-SHA1 chains that share one
// key, each chain a lane of the processor's vector registers: sixteen with
// AVX-512, eight with AVX2. One SHA-1 block costs about an eighth of what it
// costs on the SHA instructions, which take one block at a time whatever is
// in flight, so a ZIP entry's key derivation stops costing more than packing
// it. No library offers SHA-1 across lanes with HMAC's keyed starting states,
// hence this code; ZipAesKeysTest holds every variant to OpenSSL's PBKDF2.

// A SHA-1 state or digest as its five words.
struct TSha1Words {
  std::uint32_t word[5];
};

enum class TPbkdf2Lanes { Avx512, Avx2 };

// The variants this processor runs, the fastest first; empty without AVX2.
std::span<const TPbkdf2Lanes> Pbkdf2LanesHere();

// Chains a variant runs side by side: more are taken that many at a time.
std::size_t Pbkdf2LaneWidth(TPbkdf2Lanes lanes);

// inner and outer are HMAC's states after the padded key. On entry u and t
// hold each chain's first U; on return t holds its digest after iterations
// in all. u and t have the same size; u is overwritten.
void IteratePbkdf2(TPbkdf2Lanes lanes, const TSha1Words& inner, const TSha1Words& outer, std::span<TSha1Words> u,
                   std::span<TSha1Words> t, int iterations);
