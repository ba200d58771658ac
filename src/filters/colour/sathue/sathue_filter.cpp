#include "filters/colour/sathue/sathue_filter.h"

#include "frame/entries.h"

uint32_t SatHueBrightContrFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void SatHueBrightContrFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gSatHueBrightContrDefinition, SatHueBrightContrFilter, "Sat/Hue/Bright/Contr v4.5.3",
                    "[SSE2][AVX] Optimised.", true, false, ConfigScriptOf<SatHueBrightContrFilter>())
