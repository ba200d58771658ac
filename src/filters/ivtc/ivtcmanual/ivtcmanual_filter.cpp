#include "filters/ivtc/ivtcmanual/ivtcmanual_filter.h"

#include "frame/entries.h"

uint32_t IVTCManualFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCManualFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&IVTCManualFilter::ScriptConfig, "Config", "0iis"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gIVTCManualDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gIVTCManualDefinition,
                                          TraitsOf<IVTCManualFilter>("IVTC Manual v3.2.2",
                                                        "IVTC Filter (Manual). [ASM] Optimised.", true, true, &kScript)),
                          true);
}  // namespace
