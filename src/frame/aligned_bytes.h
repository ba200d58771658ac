// Buffers a filter allocates in Start: 64-byte aligned, freed with the owner.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

struct AlignedFree {
  void operator()(uint8_t* p) const { std::free(p); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], AlignedFree>;

// At least `bytes` bytes (rounded up to 64), or null when memory is short.
inline AlignedBytes AllocateAligned(int64_t bytes) {
  const size_t n = static_cast<size_t>((bytes + 63) & ~int64_t{63});
  return AlignedBytes(static_cast<uint8_t*>(std::aligned_alloc(64, n > 0 ? n : 64)));
}
