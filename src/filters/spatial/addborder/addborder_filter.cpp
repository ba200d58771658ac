#include "filters/spatial/addborder/addborder_filter.h"

#include "frame/entries.h"

uint32_t AddBorderFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void AddBorderFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&AddBorderFilter::ScriptConfig, "Config", "0iiiiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gAddBorderDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gAddBorderDefinition,
                                          TraitsOf<AddBorderFilter>("AddBorder v1.4.3",
                                                        "Add boder to picture.", true, false, &kScript)),
                          true);
}  // namespace
