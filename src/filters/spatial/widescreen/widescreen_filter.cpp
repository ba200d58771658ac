#include "filters/spatial/widescreen/widescreen_filter.h"

#include "frame/entries.h"

uint32_t WideScreenFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void WideScreenFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&WideScreenFilter::ScriptConfig, "Config", "0ii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gWideScreenDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gWideScreenDefinition,
                                          TraitsOf<WideScreenFilter>("WideSreen v2.4.2",
                                                        "Black WideScreen and left subtitles.[ASM] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
