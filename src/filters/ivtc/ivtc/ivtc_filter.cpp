#include "filters/ivtc/ivtc/ivtc_filter.h"

#include "frame/entries.h"

uint32_t IVTCFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&IVTCFilter::ScriptConfig, "Config", "0iiiiiiiiiiiiiiiis"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gIVTCDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gIVTCDefinition,
                                          TraitsOf<IVTCFilter>("IVTC v6.6.3",
                                                        "IVTC Filter. [SSE2][AVX] Optimised.", true, true, &kScript)),
                          true);
}  // namespace
