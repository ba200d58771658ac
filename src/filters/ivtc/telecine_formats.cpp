#include "filters/ivtc/telecine_formats.h"

namespace ivtc {

namespace {
// The first of the interlaced 4:2:0 layouts.
constexpr InterlaceLayout kTelecineLayout = 2;
}  // namespace

HostPixelFormat TelecineOutputFormat(HostPixelFormat source, bool progressive) {
  const PixelFormatInfo s = DescribePixelFormat(source);
  if (s.family != FormatFamily::Planar420 || s.bitDepth != 8 || s.alpha) return source;
  const HostPixelFormat code =
      FormatCode(s.family, s.matrix, s.fullRange, s.bitDepth, progressive ? kProgressive : kTelecineLayout);
  return code >= 0 ? code : source;
}

}  // namespace ivtc
