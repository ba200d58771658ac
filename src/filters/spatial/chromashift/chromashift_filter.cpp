#include "filters/spatial/chromashift/chromashift_filter.h"

#include "frame/entries.h"

uint32_t ChromaShiftFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void ChromaShiftFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gChromaShiftDefinition, ChromaShiftFilter, "ChromaShift v2.2.1", "Shift chrominace channels", true,
                    false, ConfigScriptOf<ChromaShiftFilter>())
