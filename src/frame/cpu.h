// The instruction sets a filter may use, read once from the host's CPU flags.
#pragma once

#include <cstdint>

#include "platform/plugin_api.h"

enum class CpuLevel : uint8_t { Plain = 0, Sse2 = 1, Sse41 = 2, Avx = 3, Avx2 = 4 };

struct CpuCaps {
  bool mmx = false;
  bool integerSse = false;
  bool sse2 = false;
  bool sse41 = false;
  bool avx = false;
  bool avx2 = false;

  static CpuCaps FromFlags(uint32_t flags, bool mmxEnabled) {
    CpuCaps c;
    c.mmx = mmxEnabled;
    c.integerSse = (flags & CpuFeatureFlags::IntegerSse) != 0;
    c.sse2 = (flags & CpuFeatureFlags::Sse2) != 0;
    c.sse41 = (flags & CpuFeatureFlags::Sse41) != 0;
    c.avx = (flags & CpuFeatureFlags::Avx) != 0;
    c.avx2 = (flags & CpuFeatureFlags::Avx2) != 0;
    return c;
  }

  // The most capable level whose instruction set is present, up to a ceiling.
  CpuLevel Best(CpuLevel ceiling = CpuLevel::Avx2) const {
    const auto at = [&](CpuLevel l) { return static_cast<uint8_t>(l) <= static_cast<uint8_t>(ceiling); };
    if (avx2 && at(CpuLevel::Avx2)) return CpuLevel::Avx2;
    if (avx && at(CpuLevel::Avx)) return CpuLevel::Avx;
    if (sse41 && at(CpuLevel::Sse41)) return CpuLevel::Sse41;
    if (sse2 && at(CpuLevel::Sse2)) return CpuLevel::Sse2;
    return CpuLevel::Plain;
  }
};
