#include "filters/ivtc/telecine_formats.h"

namespace ivtc {

namespace {

// The 8-bit 4:2:0 codes of one matrix and range: progressive, then interlaced.
struct Planar420Pair {
  HostPixelFormat progressive;
  HostPixelFormat interlaced;
};
constexpr Planar420Pair kPairs[] = {{15, 45}, {28, 47}, {35, 46}, {42, 48}};

}  // namespace

HostPixelFormat TelecineOutputFormat(HostPixelFormat source, bool progressive) {
  const PixelFormatInfo s = DescribePixelFormat(source);
  if (s.family != FormatFamily::Planar420 || s.bitDepth != 8) return source;
  for (const Planar420Pair& pair : kPairs) {
    const PixelFormatInfo p = DescribePixelFormat(pair.progressive);
    if (p.matrix == s.matrix && p.fullRange == s.fullRange) return progressive ? pair.progressive : pair.interlaced;
  }
  return source;
}

}  // namespace ivtc
