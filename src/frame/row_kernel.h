// The two shapes of the module's kernels.
//
// RowKernel, for work whose rows each come from rows of their own: source rows
// and their byte pitch, destination rows and theirs (a negative pitch walks
// bottom-up; a caller doubles a pitch to work on one field), the operation's
// own parameters, then the width the kernel counts in and the rows (or row
// groups) it writes.
//
// BandKernel, for work whose rows read rows of the frame beyond their own
// (vertical interpolation, comb tests, chroma rows between luma rows): the
// whole frame (its planes, pitches and sizes with the operation's parameters,
// in one struct), then the frame rows [first, end) the call writes, then what
// the band brings of its own (scratch rows, a second row range), if anything.
// A band kernel that measures rather than writes returns its measure.
//
// Each filter's kernels/ holds the plain kernels (the definition of the
// result), one file per instruction set, and in dispatch.cpp one Select(const
// CpuCaps&, what the choice depends on) that switches on CpuCaps::Best(the
// filter's highest level).
#pragma once

#include <cstdint>

template <class Params>
using RowKernel = void (*)(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                           const Params& params, int32_t width, int32_t height);

// Declares a kernel of that shape by name.
#define KEVRA_ROW_KERNEL(name, Params)                                                                   \
  void name(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Params& params, \
            int32_t width, int32_t height)

template <class Frame, class Result = void, class... Band>
using BandKernel = Result (*)(const Frame& frame, int32_t first, int32_t end, Band... band);

// Declares a band kernel by name; the band's own parameters, named, follow.
#define KEVRA_BAND_KERNEL(name, Frame, ...) \
  void name(const Frame& frame, int32_t first, int32_t end __VA_OPT__(, ) __VA_ARGS__)
