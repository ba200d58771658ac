#include "filters/colour/autoyuy2/autoyuy2_filter.h"

#include "frame/entries.h"

uint32_t AutoYUY2Filter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void AutoYUY2Filter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&AutoYUY2Filter::ScriptConfig, "Config", "0iiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gAutoYUY2Definition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gAutoYUY2Definition,
                                          TraitsOf<AutoYUY2Filter>("AutoYUY2 v4.1.3",
                                                        "Convert Planar4:2:0 to 4:2:2 modes. [SSE2][AVX][AVX2] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
