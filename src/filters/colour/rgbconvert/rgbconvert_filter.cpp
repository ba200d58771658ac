#include "filters/colour/rgbconvert/rgbconvert_filter.h"

#include "frame/entries.h"

uint32_t RGBConvertFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void RGBConvertFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gRGBConvertDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<RGBConvertFilter>(gRGBConvertDefinition, "RGBConvert v3.2.3", "RGB <-> YCbCr convertion with color matrix option.\n[SSE2][AVX][AVX2] Optimised.", true, false, ConfigScriptOf<RGBConvertFilter>());
}  // namespace
