#include "filters/ivtc/ivtc/ivtc_filter.h"

#include "frame/entries.h"

uint32_t IVTCFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gIVTCDefinition, IVTCFilter, "IVTC v6.6.3", "IVTC Filter. [SSE2][AVX] Optimised.", true, true,
                    ConfigScriptOf<IVTCFilter>())
