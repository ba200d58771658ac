/*
 * Builds Median's definition record at start-up; format negotiation refuses every source, and
 * Config's arguments are left unread.
 */
#include "filters/spatial/median/median_filter.h"

#include "frame/entries.h"

uint32_t MedianFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void MedianFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gMedianDefinition, MedianFilter, "Median v3.5.3", "Median filter with threshold.", true, false,
                    ConfigScriptOf<MedianFilter>())
