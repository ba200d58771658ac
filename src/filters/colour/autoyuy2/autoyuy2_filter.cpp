#include "filters/colour/autoyuy2/autoyuy2_filter.h"

#include "frame/entries.h"

uint32_t AutoYUY2Filter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void AutoYUY2Filter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gAutoYUY2Definition, AutoYUY2Filter, "AutoYUY2 v4.1.3",
                    "Convert Planar4:2:0 to 4:2:2 modes. [SSE2][AVX][AVX2] Optimised.", true, false,
                    ConfigScriptOf<AutoYUY2Filter>())
