// The plain members: the definition of each kernel's result. Averages round
// down, the [1 2 1] middle rows to nearest, its edge rows up; RGB keeps the
// fourth (colourless) sample out of the arithmetic.
#include <cstring>
#include <utility>

#include "frame/kernels/row_walks.h"

namespace rowblend {
namespace {

// Copying through memcpy lets 16-bit samples sit at any byte address. The result is widened to 32
// bits so that sums cannot overflow: the largest blend of 16-bit samples is 4 * 65535 + 2.
template <class T>
uint32_t Get(const uint8_t* p, int32_t i) {
  T v;
  std::memcpy(&v, p + static_cast<size_t>(i) * sizeof(T), sizeof(T));
  return v;
}

template <class T>
void Put(uint8_t* p, int32_t i, uint32_t v) {
  const T t = static_cast<T>(v);
  std::memcpy(p + static_cast<size_t>(i) * sizeof(T), &t, sizeof(T));
}

template <class T>
struct PlaneOps {
  static size_t Bytes(int32_t count) { return static_cast<size_t>(count) * sizeof(T); }
  static void Average(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Put<T>(d, i, (Get<T>(a, i) + Get<T>(b, i)) >> 1);
  }
  static void Blend(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int32_t count) {
    // Adding 2 before the shift rounds to nearest, halves upward: 10, 20 and 33 give 85 >> 2 = 21.
    for (int32_t i = 0; i < count; ++i) Put<T>(d, i, (Get<T>(a, i) + 2 * Get<T>(b, i) + Get<T>(c, i) + 2) >> 2);
  }
  static void Edge(const uint8_t* e, const uint8_t* n, uint8_t* d, int32_t count) {
    // An edge row has one neighbour, so the two weigh equally and a half rounds up: 10 and 11 give
    // 11, where Average gives 10.
    for (int32_t i = 0; i < count; ++i) Put<T>(d, i, (Get<T>(e, i) + Get<T>(n, i) + 1) >> 1);
  }
};

// Packed 4:2:2 counts groups of four samples, each blended like a plane's.
template <class T>
struct PackedOps {
  static size_t Bytes(int32_t count) { return PlaneOps<T>::Bytes(4 * count); }
  static void Average(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t count) {
    PlaneOps<T>::Average(a, b, d, 4 * count);
  }
  static void Blend(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int32_t count) {
    PlaneOps<T>::Blend(a, b, c, d, 4 * count);
  }
  static void Edge(const uint8_t* e, const uint8_t* n, uint8_t* d, int32_t count) {
    PlaneOps<T>::Edge(e, n, d, 4 * count);
  }
};

// The fourth sample is handled differently by each operation: Average clears it, while Blend and
// Edge copy it from the row being replaced.
template <class T>
struct RgbOps {
  static size_t Bytes(int32_t count) { return PlaneOps<T>::Bytes(4 * count); }
  static void Average(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t count) {
    for (int32_t i = 0; i < 4 * count; i += 4) {
      for (int32_t s = i; s < i + 3; ++s) Put<T>(d, s, (Get<T>(a, s) + Get<T>(b, s)) >> 1);
      Put<T>(d, i + 3, 0);
    }
  }
  static void Blend(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int32_t count) {
    for (int32_t i = 0; i < 4 * count; i += 4) {
      for (int32_t s = i; s < i + 3; ++s) Put<T>(d, s, (Get<T>(a, s) + 2 * Get<T>(b, s) + Get<T>(c, s) + 2) >> 2);
      Put<T>(d, i + 3, Get<T>(b, i + 3));
    }
  }
  static void Edge(const uint8_t* e, const uint8_t* n, uint8_t* d, int32_t count) {
    for (int32_t i = 0; i < 4 * count; i += 4) {
      for (int32_t s = i; s < i + 3; ++s) Put<T>(d, s, (Get<T>(e, s) + Get<T>(n, s) + 1) >> 1);
      Put<T>(d, i + 3, Get<T>(e, i + 3));
    }
  }
};

// Each output row needs the source rows above and at it, which the row before
// has already overwritten: both are kept in the two line buffers, taken in turn.
template <class Ops>
void InPlace(const uint8_t*, int64_t, uint8_t* plane, int64_t pitch, const InPlaceParams& lines, int32_t count,
             int32_t m) {
  // The source pointer and pitch go unused because the plane is both input and output. It must
  // have at least two rows, m + 2 in all, and each line buffer must hold a full row.
  const auto row = [&](int32_t r) { return walks::At(plane, r * pitch); };
  const size_t bytes = Ops::Bytes(count);
  uint8_t* above = lines.line0;
  uint8_t* current = lines.line1;
  // Row 0 is saved before Edge overwrites it, since the blend of row 1 needs its original samples.
  std::memcpy(above, row(0), bytes);
  Ops::Edge(row(0), row(1), row(0), count);
  for (int32_t r = 1; r <= m; ++r) {
    std::memcpy(current, row(r), bytes);
    Ops::Blend(above, current, row(r + 1), row(r), count);
    // The row just saved becomes the one above for the next turn, and the older buffer is free to
    // be refilled.
    std::swap(above, current);
  }
  // After the last swap, above holds the original row m. With m = 0 the loop is skipped and it
  // still holds the original row 0, so a two-row plane works too.
  Ops::Edge(row(m + 1), above, row(m + 1), count);
}

template <class Ops>
constexpr PlainKernels Plain() {
  return {&walks::AverageRows<Ops>, walks::BlendSet<Ops>(), &InPlace<Ops>};
}

// The first index is the sample width and the second the numeric value of RowLayout, so the order
// RGB, packed, plane must match that enum. PlainKernelsFor does no range check on it.
constexpr PlainKernels kPlain[2][3] = {
    {Plain<RgbOps<uint8_t>>(), Plain<PackedOps<uint8_t>>(), Plain<PlaneOps<uint8_t>>()},
    {Plain<RgbOps<uint16_t>>(), Plain<PackedOps<uint16_t>>(), Plain<PlaneOps<uint16_t>>()},
};

}  // namespace

const PlainKernels& PlainKernelsFor(RowLayout layout, bool sixteenBit) {
  return kPlain[sixteenBit ? 1 : 0][static_cast<int>(layout)];
}

}  // namespace rowblend
