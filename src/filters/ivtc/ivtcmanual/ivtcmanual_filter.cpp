#include "filters/ivtc/ivtcmanual/ivtcmanual_filter.h"

#include "frame/entries.h"

uint32_t IVTCManualFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCManualFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gIVTCManualDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<IVTCManualFilter>(gIVTCManualDefinition, "IVTC Manual v3.2.2", "IVTC Filter (Manual). [ASM] Optimised.", true, true, ConfigScriptOf<IVTCManualFilter>());
}  // namespace
