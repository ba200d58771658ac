#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"

#include "frame/entries.h"

uint32_t ColorSpaceConvertFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void ColorSpaceConvertFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&ColorSpaceConvertFilter::ScriptConfig, "Config", "0iiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gColorSpaceConvertDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gColorSpaceConvertDefinition,
                                          TraitsOf<ColorSpaceConvertFilter>("ColorSpaceConvert v2.6.3",
                                                        "YCbCr color space convertion.\n[SSE2][AVX] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
