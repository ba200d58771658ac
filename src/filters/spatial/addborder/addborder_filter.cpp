#include "filters/spatial/addborder/addborder_filter.h"

#include "frame/entries.h"

uint32_t AddBorderFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void AddBorderFilter::ScriptConfig(const ScriptArguments&) {}

KEVRA_DEFINE_FILTER(gAddBorderDefinition, AddBorderFilter, "AddBorder v1.4.3", "Add boder to picture.", true, false,
                    ConfigScriptOf<AddBorderFilter>())
