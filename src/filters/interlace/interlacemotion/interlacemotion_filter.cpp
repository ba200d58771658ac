#include "filters/interlace/interlacemotion/interlacemotion_filter.h"

#include "frame/entries.h"

uint32_t InterlaceMotionFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

namespace {
ScriptObjectRecord kScript{nullptr, nullptr, nullptr};
}  // namespace

FilterDefinitionBlock gInterlaceMotionDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gInterlaceMotionDefinition,
                                          TraitsOf<InterlaceMotionFilter>("InterlaceMotion v2.4.1",
                                                        "Interlace inter frame after x2 frame rate.", false, false, &kScript)),
                          true);
}  // namespace
