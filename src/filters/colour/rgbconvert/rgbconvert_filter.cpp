#include "filters/colour/rgbconvert/rgbconvert_filter.h"

#include "frame/entries.h"

uint32_t RGBConvertFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void RGBConvertFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gRGBConvertDefinition, RGBConvertFilter, "RGBConvert v3.2.3",
                    "RGB <-> YCbCr convertion with color matrix option.\n[SSE2][AVX][AVX2] Optimised.", true, false,
                    ConfigScriptOf<RGBConvertFilter>())
