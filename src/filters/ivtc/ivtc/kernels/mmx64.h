// Loads and stores of the 64-bit MMX registers at any address, for the
// integer-SSE and MMX members; included only by their files.
#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>

namespace ivtc {
namespace {

inline __m64 Load8(const uint8_t* p) {
  __m64 v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store8(uint8_t* p, __m64 v) { std::memcpy(p, &v, 8); }

}  // namespace
}  // namespace ivtc
