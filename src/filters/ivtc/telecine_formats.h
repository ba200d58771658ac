// The output format of the inverse-telecine filters: a 4:2:0 source comes out
// progressive when the filter outputs whole film frames, and with the first
// interlaced 4:2:0 layout when it outputs a telecine pattern, keeping its matrix
// and range. Every other format keeps its code.
#pragma once

#include "frame/pixel_format.h"

namespace ivtc {

HostPixelFormat TelecineOutputFormat(HostPixelFormat source, bool progressive);

// The formats IVTC analyses: RGB32, YUYV, UYVY and 4:2:0 (progressive and
// interlaced) at 8 bits.
const FormatSet& IvtcFormats();

}  // namespace ivtc
