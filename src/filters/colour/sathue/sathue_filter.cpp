#include "filters/colour/sathue/sathue_filter.h"

#include "frame/entries.h"

uint32_t SatHueBrightContrFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void SatHueBrightContrFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gSatHueBrightContrDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<SatHueBrightContrFilter>(gSatHueBrightContrDefinition, "Sat/Hue/Bright/Contr v4.5.3", "[SSE2][AVX] Optimised.", true, false, ConfigScriptOf<SatHueBrightContrFilter>());
}  // namespace
