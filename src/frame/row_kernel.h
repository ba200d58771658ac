// The one shape of the module's row kernels: source rows and their byte pitch,
// destination rows and theirs (a negative pitch walks bottom-up; a caller
// doubles a pitch to work on one field), the operation's own parameters, then
// the width the kernel counts in and the rows (or row groups) it writes.
//
// Each filter's kernels/ holds the plain kernels (the definition of the
// result), one file per instruction set, and one Select(const CpuCaps&) that
// switches on CpuCaps::Best(the filter's highest level).
#pragma once

#include <cstdint>

template <class Params>
using RowKernel = void (*)(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                           const Params& params, int32_t width, int32_t height);

// Declares a kernel of that shape by name.
#define KEVRA_ROW_KERNEL(name, Params)                                                                   \
  void name(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Params& params, \
            int32_t width, int32_t height)
