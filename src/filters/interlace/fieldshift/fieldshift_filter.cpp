#include "filters/interlace/fieldshift/fieldshift_filter.h"

#include "frame/entries.h"

uint32_t FieldShiftFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void FieldShiftFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&FieldShiftFilter::ScriptConfig, "Config", "0iis"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gFieldShiftDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gFieldShiftDefinition,
                                          TraitsOf<FieldShiftFilter>("FieldShift v3.2.2",
                                                        "Shift Field from previous and current frame.", true, true, &kScript)),
                          true);
}  // namespace
