#include "filters/interlace/removeframes/removeframes_filter.h"

#include "frame/entries.h"

uint32_t RemoveFramesFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void RemoveFramesFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&RemoveFramesFilter::ScriptConfig, "Config", "0iii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gRemoveFramesDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gRemoveFramesDefinition,
                                          TraitsOf<RemoveFramesFilter>("RemoveFrames v1.3.2",
                                                        "Filter to remove frames.", true, true, &kScript)),
                          true);
}  // namespace
