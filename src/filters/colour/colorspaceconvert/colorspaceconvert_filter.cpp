#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"

#include "frame/entries.h"

uint32_t ColorSpaceConvertFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void ColorSpaceConvertFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gColorSpaceConvertDefinition, ColorSpaceConvertFilter, "ColorSpaceConvert v2.6.3",
                    "YCbCr color space convertion.\n[SSE2][AVX] Optimised.", true, false,
                    ConfigScriptOf<ColorSpaceConvertFilter>())
