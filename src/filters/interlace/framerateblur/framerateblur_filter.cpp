#include "filters/interlace/framerateblur/framerateblur_filter.h"

#include "frame/entries.h"

uint32_t CorrectFrameRateBlurFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

namespace {
ScriptObjectRecord kScript{nullptr, nullptr, nullptr};
}  // namespace

FilterDefinitionBlock gCorrectFrameRateBlurDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gCorrectFrameRateBlurDefinition,
                                          TraitsOf<CorrectFrameRateBlurFilter>("Correct Frame Rate Blur v3.2.1",
                                                        "Blur added frames after changing frame rate. [SSE2] Optimized.", false, true, &kScript)),
                          true);
}  // namespace
