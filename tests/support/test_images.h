// Seeded test data shared by every test executable and the benchmarks: one
// random generator, one image filler, and the CPU levels this processor runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/cpu.h"
#include "khost/image.h"

namespace kevra_test {

// xorshift64: the same seed gives the same bytes on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  void Fill(uint8_t* p, size_t n, uint32_t maxValue = 255);
  void Fill16(uint16_t* p, size_t n, uint32_t maxValue = 65535);

 private:
  uint64_t s_;
};

// Every row byte of every plane from the seed; padding and guards as the host laid them.
khost::Image SeededImage(int32_t width, int32_t height, int32_t format, uint64_t seed,
                         khost::LayoutOptions layout = {});
void FillSeeded(khost::Image& image, uint64_t seed);

// Frames whose rows tell where they came from: every byte of row r of plane p
// of frame f holds RowCode(f, r, p), so an output row shows which frame and
// row a filter took it from.
inline uint8_t RowCode(int frame, int row, int plane) {
  return static_cast<uint8_t>(frame * 29 + row * 3 + plane * 101);
}
khost::Image CodedImage(int32_t width, int32_t height, int32_t format, int frame, khost::LayoutOptions layout = {});
// Two kinds of layout in one clip: odd frames bottom-up with a wider pitch, even ones as the host lays them.
inline khost::LayoutOptions MixedLayout(int frame) { return {frame % 2 != 0, frame % 2 != 0 ? 128 : 0}; }

struct CpuLevelInfo {
  const char* name;  // as the host's CPU option names it
  CpuLevel level;
  uint32_t flags;    // the host flags of this level, masked by this processor
};

// The levels this processor can run, plain first.
const std::vector<CpuLevelInfo>& CpuLevels();
// The levels of that list up to a filter's highest one.
std::vector<CpuLevelInfo> CpuLevelsUpTo(CpuLevel ceiling);

}  // namespace kevra_test
