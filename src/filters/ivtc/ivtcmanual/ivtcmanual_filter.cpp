#include "filters/ivtc/ivtcmanual/ivtcmanual_filter.h"

#include "frame/entries.h"

uint32_t IVTCManualFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCManualFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gIVTCManualDefinition, IVTCManualFilter, "IVTC Manual v3.2.2",
                    "IVTC Filter (Manual). [ASM] Optimised.", true, true, ConfigScriptOf<IVTCManualFilter>())
