#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"

#include "frame/entries.h"

uint32_t ColorSpaceConvertFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void ColorSpaceConvertFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gColorSpaceConvertDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<ColorSpaceConvertFilter>(gColorSpaceConvertDefinition, "ColorSpaceConvert v2.6.3", "YCbCr color space convertion.\n[SSE2][AVX] Optimised.", true, false, ConfigScriptOf<ColorSpaceConvertFilter>());
}  // namespace
