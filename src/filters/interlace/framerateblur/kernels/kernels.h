// Blending of a repeated frame with its successor.
#pragma once

#include <cstdint>

#include "frame/cpu.h"

// Each destination byte from the same byte of frame n (a) and frame n + 1 (b);
// every plane steps by its own pitch.
using BlendRowsFn = void (*)(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, uint8_t* dst,
                             int64_t dstPitch, int32_t rowBytes, int32_t rows);

// (a + b + 1) >> 1 for every byte: what the SSE2 path computes.
void AverageUp_u8_plain(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, uint8_t* dst,
                        int64_t dstPitch, int32_t rowBytes, int32_t rows);
// (a + b) >> 1 for every byte: packed 4:2:2 without SSE2.
void AverageDown_u8_plain(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, uint8_t* dst,
                          int64_t dstPitch, int32_t rowBytes, int32_t rows);
// XRGB without SSE2: bytes 0 to 2 of each pixel (a + b) >> 1, byte 3 from b.
void AverageDownXrgb_u8_plain(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, uint8_t* dst,
                              int64_t dstPitch, int32_t rowBytes, int32_t rows);
// Whole 16-byte blocks unaligned, the rest of the row byte by byte, all rounded up.
void AverageUp_u8_sse2(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, uint8_t* dst,
                       int64_t dstPitch, int32_t rowBytes, int32_t rows);

// The blend of a repeated frame at this CPU level: SSE2 rounds up and averages
// every byte; plain rounds down and, for XRGB, keeps the next frame's fourth byte.
inline BlendRowsFn SelectBlend(const CpuCaps& caps, bool xrgb) {
  if (caps.sse2) return &AverageUp_u8_sse2;
  return xrgb ? &AverageDownXrgb_u8_plain : &AverageDown_u8_plain;
}
