/*
 * Picks an instruction-set level from the CPU's flags and, for some passes, the row width, then
 * turns a level into the kernels that run it. The two steps are separate calls, so a caller can
 * hold a Level, or raise it with WidestOf, before asking for functions. The lookups don't check
 * the CPU, so the level passed in must be one it supports.
 */
#include "filters/ivtc/ivtc/kernels/kernels.h"

namespace ivtc {

// A byte a pixel and at least four more, in whole words.
int64_t CombMapStride(int32_t width) { return ((width + 3) & ~3) + 4; }

const LevelKernels& KernelsOf(Level level) {
  switch (level) {
    case Level::Avx2: return Kernels_avx2();
    case Level::Avx: return Kernels_avx();
    case Level::Sse2: return Kernels_sse2();
    case Level::IntegerSse: return Kernels_isse();
    default: return Kernels_plain();
  }
}

// Only Avx is raised; the choosers here never return Avx2 themselves.
Level WidestOf(Level level, const CpuCaps& caps) { return level == Level::Avx && caps.avx2 ? Level::Avx2 : level; }

Level PackedToRgbLevel(const CpuCaps& caps) {
  if (caps.avx) return Level::Avx;
  if (caps.sse2) return Level::Sse2;
  return Level::Plain;
}

namespace {
// The levels of the comb, sum and SAD passes: the 16-byte members need whole
// steps of `vectorStep` pixels, integer SSE takes any width.
Level AnalysisLevel(const CpuCaps& caps, int32_t width, int32_t vectorStep) {
  // Width 6 is whole for a step of 2 but leaves 2 over for a step of 4, so it then drops to
  // integer SSE even with AVX present.
  const bool whole = width % vectorStep == 0;
  if (caps.avx && whole) return Level::Avx;
  if (caps.sse2 && whole) return Level::Sse2;
  if (caps.integerSse) return Level::IntegerSse;
  return Level::Plain;
}
}  // namespace

Level CombDifferenceLevel(const CpuCaps& caps, int32_t width) { return AnalysisLevel(caps, width, 2); }
Level MapSumLevel(const CpuCaps& caps, int32_t width) { return AnalysisLevel(caps, width, 4); }
Level FieldSadLevel(const CpuCaps& caps, int32_t width) { return AnalysisLevel(caps, width, 4); }

// Pass the width the level was chosen for: integer SSE has a separate member for odd widths.
FieldSadFn FieldSadOf(Level level, int32_t width) {
  const LevelKernels& k = KernelsOf(level);
  return level == Level::IntegerSse && width % 2 != 0 ? k.fieldSadSingle : k.fieldSad;
}

}  // namespace ivtc

namespace ivtc {

Level MapFilterLevel(const CpuCaps& caps) {
  if (caps.avx) return Level::Avx;
  if (caps.sse2) return Level::Sse2;
  return Level::Plain;
}

// IntegerSse and Plain both get the ordinary plain converter.
Planar420ToRgbFn Planar420ToRgbStreamedOf(Level level) {
  switch (level) {
    case Level::Avx2: return Planar420ToRgbStreamed_avx2();
    case Level::Avx: return Planar420ToRgbStreamed_avx();
    case Level::Sse2: return Planar420ToRgbStreamed_sse2();
    default: return Kernels_plain().planar420ToRgb;
  }
}

// Avx2 shares the AVX members, so a level raised by WidestOf still works here.
const MapFilterKernels& MapFilterOf(Level level) {
  switch (level) {
    case Level::Avx2:
    case Level::Avx: return MapFilter_avx();
    case Level::Sse2: return MapFilter_sse2();
    default: return MapFilter_plain();
  }
}

}  // namespace ivtc
