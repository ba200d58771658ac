#include "filters/spatial/median/median_filter.h"

#include "frame/entries.h"

uint32_t MedianFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void MedianFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&MedianFilter::ScriptConfig, "Config", "0iiiiiiiiiiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gMedianDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gMedianDefinition,
                                          TraitsOf<MedianFilter>("Median v3.5.3",
                                                        "Median filter with threshold.", true, false, &kScript)),
                          true);
}  // namespace
