#include "filters/spatial/chromashift/chromashift_filter.h"

#include "frame/entries.h"

uint32_t ChromaShiftFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void ChromaShiftFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&ChromaShiftFilter::ScriptConfig, "Config", "0iiiiiiiiiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gChromaShiftDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gChromaShiftDefinition,
                                          TraitsOf<ChromaShiftFilter>("ChromaShift v2.2.1",
                                                        "Shift chrominace channels", true, false, &kScript)),
                          true);
}  // namespace
