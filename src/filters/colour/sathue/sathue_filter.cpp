#include "filters/colour/sathue/sathue_filter.h"

#include "frame/entries.h"

uint32_t SatHueBrightContrFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void SatHueBrightContrFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&SatHueBrightContrFilter::ScriptConfig, "Config", "0iiiiiiiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gSatHueBrightContrDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gSatHueBrightContrDefinition,
                                          TraitsOf<SatHueBrightContrFilter>("Sat/Hue/Bright/Contr v4.5.3",
                                                        "[SSE2][AVX] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
