#include "filters/interlace/crossconversion/crossconversion_filter.h"

#include "frame/entries.h"

uint32_t CrossConversionCorrectionFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void CrossConversionCorrectionFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&CrossConversionCorrectionFilter::ScriptConfig, "Config", "0i"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gCrossConversionCorrectionDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gCrossConversionCorrectionDefinition,
                                          TraitsOf<CrossConversionCorrectionFilter>("Cross-Conversion Correction v1.4.2",
                                                        "Restore interlaced 720->1080 upscale. SSE optimized.", true, false, &kScript)),
                          true);
}  // namespace
