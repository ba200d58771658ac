#include "filters/spatial/chromashift/chromashift_filter.h"

#include "frame/entries.h"

uint32_t ChromaShiftFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void ChromaShiftFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gChromaShiftDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<ChromaShiftFilter>(gChromaShiftDefinition, "ChromaShift v2.2.1", "Shift chrominace channels", true, false, ConfigScriptOf<ChromaShiftFilter>());
}  // namespace
