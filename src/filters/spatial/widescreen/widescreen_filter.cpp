#include "filters/spatial/widescreen/widescreen_filter.h"

#include "frame/entries.h"

uint32_t WideScreenFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void WideScreenFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gWideScreenDefinition, WideScreenFilter, "WideSreen v2.4.2",
                    "Black WideScreen and left subtitles.[ASM] Optimised.", true, false,
                    ConfigScriptOf<WideScreenFilter>())
