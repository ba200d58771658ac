#include "filters/ivtc/ivtc/ivtc_filter.h"

#include "frame/entries.h"

uint32_t IVTCFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gIVTCDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<IVTCFilter>(gIVTCDefinition, "IVTC v6.6.3", "IVTC Filter. [SSE2][AVX] Optimised.", true, true, ConfigScriptOf<IVTCFilter>());
}  // namespace
