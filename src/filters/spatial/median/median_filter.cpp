#include "filters/spatial/median/median_filter.h"

#include "frame/entries.h"

uint32_t MedianFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void MedianFilter::ScriptConfig(const ScriptArguments&) {}

FilterDefinitionBlock gMedianDefinition;
namespace {
[[maybe_unused]] const bool kRegistered =
    DefineFilter<MedianFilter>(gMedianDefinition, "Median v3.5.3", "Median filter with threshold.", true, false, ConfigScriptOf<MedianFilter>());
}  // namespace
