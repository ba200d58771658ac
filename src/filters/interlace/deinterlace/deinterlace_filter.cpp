#include "filters/interlace/deinterlace/deinterlace_filter.h"

#include "frame/entries.h"

uint32_t DeinterlaceFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void DeinterlaceFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&DeinterlaceFilter::ScriptConfig, "Config", "0iiis"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gDeinterlaceDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gDeinterlaceDefinition,
                                          TraitsOf<DeinterlaceFilter>("Deinterlace v6.1.3",
                                                        "Deinterlace blending frames. [SSE2][AVX][AVX2] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
