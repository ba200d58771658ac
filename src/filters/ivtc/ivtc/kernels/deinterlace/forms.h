// What every level of the deinterlacing kernels shares: the per-byte rules of
// each rounding (the plain result, and the tails of the vector rows) and the
// walks over a band's rows, to which a level gives its row operations. Holds
// no instruction-set code.
#pragma once

#include <cstdint>
#include <cstring>

#include "filters/ivtc/ivtc/kernels/deinterlace/kernels.h"

namespace ivtc::deint {
// Each kernel file compiles these with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

inline const uint8_t* At(const uint8_t* p, int64_t offset) { return p + offset; }
inline uint8_t* At(uint8_t* p, int64_t offset) { return p + offset; }

inline uint8_t AvgDown(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a + b) >> 1); }
inline uint8_t AvgUp(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }
inline uint8_t Exact3(uint32_t u, uint32_t c, uint32_t d) { return static_cast<uint8_t>((u + 2 * c + d + 2) >> 2); }
inline uint8_t Nested3(uint32_t u, uint32_t c, uint32_t d) { return AvgUp(AvgUp(u, d), c); }

// The per-byte rules of a member, for its tails from byte x on.
template <bool PairUp, bool EndsUp, bool NestedMiddle>
struct ByteRules {
  static void Pair(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t x, int32_t n) {
    for (; x < n; ++x) out[x] = PairUp ? AvgUp(a[x], b[x]) : AvgDown(a[x], b[x]);
  }
  static void Ends(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t x, int32_t n) {
    for (; x < n; ++x) out[x] = EndsUp ? AvgUp(a[x], b[x]) : AvgDown(a[x], b[x]);
  }
  static void Middle(const uint8_t* u, const uint8_t* c, const uint8_t* d, uint8_t* out, int32_t x, int32_t n) {
    for (; x < n; ++x) out[x] = NestedMiddle ? Nested3(u[x], c[x], d[x]) : Exact3(u[x], c[x], d[x]);
  }
};

// The plain members: byte k of every four blended when bit k of Blended is
// set; the others 0 on pair rows when ZeroOthers, else copied from the
// centre row.
template <bool EndsUp, unsigned Blended, bool ZeroOthers>
struct PlainRows {
  static constexpr bool Blends(int32_t x) { return ((Blended >> (x & 3)) & 1) != 0; }
  static void Pair(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x) out[x] = Blends(x) ? AvgDown(a[x], b[x]) : ZeroOthers ? 0 : a[x];
  }
  static void Ends(const uint8_t* a, const uint8_t* b, const uint8_t* centre, uint8_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x)
      out[x] = Blends(x) ? (EndsUp ? AvgUp(a[x], b[x]) : AvgDown(a[x], b[x])) : centre[x];
  }
  static void Middle(const uint8_t* u, const uint8_t* c, const uint8_t* d, uint8_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x) out[x] = Blends(x) ? Exact3(u[x], c[x], d[x]) : c[x];
  }
};

// The rows of a woven frame and of the output.
struct Woven {
  const FieldBlendArgs& a;
  const uint8_t* A(int32_t i) const { return At(a.a, 2 * i * a.aPitch); }
  const uint8_t* B(int32_t i) const { return At(a.b, 2 * i * a.bPitch); }
  uint8_t* Out(int32_t r) const { return At(a.dst, r * a.dstPitch); }
};

// Ops::Pair(a, b, out, bytes).
template <class Ops>
void Bilinear(const FieldBlendArgs& args, int32_t first, int32_t end) {
  const Woven f{args};
  const int32_t n = args.fieldRows, bytes = args.rowBytes;
  for (int32_t i = first; i < end; ++i) {
    Ops::Pair(f.A(i), f.B(i), f.Out(2 * i), bytes);
    if (i + 1 < n) Ops::Pair(f.B(i), f.A(i + 1), f.Out(2 * i + 1), bytes);
    else std::memcpy(f.Out(2 * i + 1), f.Out(2 * i), static_cast<size_t>(bytes));
  }
}

// Ops::Ends(a, b, centre, out, bytes) and Ops::Middle(u, c, d, out, bytes);
// the last row's centre is the row above it when LastFromAbove.
template <class Ops, bool LastFromAbove = true>
void Trilinear(const FieldBlendArgs& args, int32_t first, int32_t end) {
  const Woven f{args};
  const int32_t n = args.fieldRows, bytes = args.rowBytes;
  for (int32_t i = first; i < end; ++i) {
    if (i == 0) Ops::Ends(f.A(0), f.B(0), f.A(0), f.Out(0), bytes);
    else Ops::Middle(f.B(i - 1), f.A(i), f.B(i), f.Out(2 * i), bytes);
    if (i + 1 < n) Ops::Middle(f.A(i), f.B(i), f.A(i + 1), f.Out(2 * i + 1), bytes);
    else Ops::Ends(f.A(i), f.B(i), LastFromAbove ? f.A(i) : f.B(i), f.Out(2 * i + 1), bytes);
  }
}

}  // namespace
}  // namespace ivtc::deint
