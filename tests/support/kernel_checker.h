// One checker for every SIMD kernel: each registered case is run at every CPU
// level this machine has, in both row orders, on seeded random rows, against
// the plain kernel. Each case at each level is a test of its own,
// Kernels/KernelChecker.AtLevel/<case>_<level>, so that
//   kevra_unit_tests --gtest_filter='*/DeinterlaceBlend121_avx2'
// runs one kernel. The rows come from KEVRA_CHECK_SEED when it is set
// (decimal, or hex after 0x); every failure names the seed it ran on.
//
//   KEVRA_KERNEL_CASE(DeinterlaceBlend121) {
//     for (int width : ctx.Widths()) {
//       kcheck::Plane src(ctx, width, 9), want(ctx, width, 9, false), got(ctx, width, 9, false);
//       Blend121_Plain(...want...);  Blend121(ctx.Caps())(...got...);
//       ctx.ExpectSame(want, got, "width " + std::to_string(width));
//       ctx.ExpectUntouched(src, before, "width " + std::to_string(width));
//     }
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/cpu.h"
#include "test_images.h"

namespace kcheck {

class Context;
using CaseBody = void (*)(Context&);

struct Registrar {
  Registrar(const char* name, CaseBody body);
};

using LevelInfo = kevra_test::CpuLevelInfo;
using Rng = kevra_test::Rng;

// The levels this processor can run, plain first.
inline const std::vector<LevelInfo>& AvailableLevels() { return kevra_test::CpuLevels(); }

// A plane of rows with padding up to a 64-byte multiple (plus extra), a guard
// zone around it, optionally bottom-up. Row 0 is at Row(0) whatever the order.
class Plane {
 public:
  Plane(Context& ctx, int32_t rowBytes, int32_t rows, bool randomFill = true, int32_t extraPitch = 0);
  uint8_t* Row(int32_t y) { return row0_ + pitch_ * y; }
  const uint8_t* Row(int32_t y) const { return row0_ + pitch_ * y; }
  uint8_t* Data() { return row0_; }
  int64_t Pitch() const { return pitch_; }
  int32_t RowBytes() const { return rowBytes_; }
  int32_t Rows() const { return rows_; }
  bool GuardsIntact() const;
  // Rows' bytes up to RowBytes, compared; the padding is the kernel's to use.
  bool SameRows(const Plane& other, std::string* where) const;
  std::vector<uint8_t> Snapshot() const;  // the whole allocation
  // Every row's bytes from RowBytes to the pitch, row after row: what a
  // kernel that writes nothing past its rows leaves as it was.
  std::vector<uint8_t> Padding() const;

 private:
  static constexpr size_t kGuard = 64;
  std::vector<uint8_t> bytes_;
  uint8_t* row0_ = nullptr;
  int64_t pitch_ = 0;
  int32_t rowBytes_, rows_;
  size_t bodyBegin_ = 0, bodyEnd_ = 0;
};

// Rows at a pitch of their own length (bottom-up when the context is), the
// highest-addressed row's last byte followed by an inaccessible page: a kernel
// that reads or writes even one byte past that row faults, which a comparison
// of contents misses when the byte is only read, or written back unchanged.
class FencedRows {
 public:
  FencedRows(Context& ctx, int32_t rowBytes, int32_t rows);
  ~FencedRows();
  FencedRows(const FencedRows&) = delete;
  FencedRows& operator=(const FencedRows&) = delete;
  uint8_t* Row(int32_t y) { return row0_ + pitch_ * y; }
  const uint8_t* Row(int32_t y) const { return row0_ + pitch_ * y; }
  int64_t Pitch() const { return pitch_; }
  int32_t RowBytes() const { return rowBytes_; }
  int32_t Rows() const { return rows_; }
  bool SameRows(const FencedRows& other, std::string* where) const;

 private:
  void* map_ = nullptr;
  size_t mapBytes_ = 0;
  uint8_t* row0_ = nullptr;
  int64_t pitch_ = 0;
  int32_t rowBytes_, rows_;
};

class Context {
 public:
  Context(const LevelInfo& level, uint64_t seed, bool bottomUp);
  const LevelInfo& Level() const { return level_; }
  CpuCaps Caps() const { return CpuCaps::FromFlags(level_.flags, true); }
  bool BottomUp() const { return bottomUp_; }
  Rng& Random() { return rng_; }
  uint64_t Seed() const { return seed_; }
  // Widths (in samples) that cover odd sizes, sizes below one block and a last partial block.
  static std::vector<int32_t> Widths();

  void ExpectSame(const Plane& want, const Plane& got, const std::string& what);
  // Rows may differ from the plain result by at most `tolerance` (per 8-bit or 16-bit sample).
  void ExpectClose(const Plane& want, const Plane& got, int tolerance, bool sixteenBit, const std::string& what);
  void ExpectUntouched(const Plane& input, const std::vector<uint8_t>& before, const std::string& what);
  void ExpectSame(const FencedRows& want, const FencedRows& got, const std::string& what);
  // `before` is plane.Padding() from before the call.
  void ExpectPaddingUntouched(const Plane& plane, const std::vector<uint8_t>& before, const std::string& what);

 private:
  std::string Describe(const std::string& what) const;
  LevelInfo level_;
  uint64_t seed_;
  bool bottomUp_;
  Rng rng_;
};

}  // namespace kcheck

#define KEVRA_KERNEL_CASE(name)                                              \
  static void KevraKernelCase_##name(::kcheck::Context& ctx);                \
  static const ::kcheck::Registrar kKevraKernelCase_##name(#name, &KevraKernelCase_##name); \
  static void KevraKernelCase_##name([[maybe_unused]] ::kcheck::Context& ctx)
