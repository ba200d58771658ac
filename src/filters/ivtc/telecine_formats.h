// The formats of the inverse-telecine filters and the code their output takes.
#pragma once

#include "frame/pixel_format.h"

// RGB32, YUYV, UYVY and 4:2:0 (progressive and interlaced) at 8 bits.
const FormatSet& IVTCFormats();

// A 4:2:0 frame comes out progressive in progressive output, else in the
// first interlaced layout, of its own matrix and range; other formats keep
// their code.
HostPixelFormat TelecineOutputFormat(HostPixelFormat source, bool progressive);
