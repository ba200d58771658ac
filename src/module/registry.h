#pragma once

#include <cstdint>

#include "platform/plugin_api.h"

// The definition record of a filter by registration index, or null past the last.
FilterDefinitionRecord* GetFilterDefinition(int32_t index);
