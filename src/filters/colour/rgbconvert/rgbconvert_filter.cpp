#include "filters/colour/rgbconvert/rgbconvert_filter.h"

#include "frame/entries.h"

uint32_t RGBConvertFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void RGBConvertFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&RGBConvertFilter::ScriptConfig, "Config", "0iiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gRGBConvertDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gRGBConvertDefinition,
                                          TraitsOf<RGBConvertFilter>("RGBConvert v3.2.3",
                                                        "RGB <-> YCbCr convertion with color matrix option.\n[SSE2][AVX][AVX2] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
