/*
 * Holds the module's list of filters and hands out their records one index at a time. The
 * definition blocks are global objects defined elsewhere; the table keeps only their addresses, so
 * a caller receives a pointer to the one shared record. Registration walks the indices from 0 and
 * stops at the first null. To add a filter, declare its block and enter it in the table, as the
 * count follows from the table.
 */
#include "module/registry.h"

#include "threadpool/thread_pool_manager.h"

// Declared outside the unnamed namespace on purpose: inside it these names would have internal
// linkage and would not refer to the global definitions.
extern FilterDefinitionBlock gDeinterlaceDefinition;
extern FilterDefinitionBlock gSatHueBrightContrDefinition;
extern FilterDefinitionBlock gIVTCDefinition;
extern FilterDefinitionBlock gIVTCManualDefinition;
extern FilterDefinitionBlock gFieldShiftDefinition;
extern FilterDefinitionBlock gCorrectFrameRateBlurDefinition;
extern FilterDefinitionBlock gMedianDefinition;
extern FilterDefinitionBlock gWideScreenDefinition;
extern FilterDefinitionBlock gAutoYUY2Definition;
extern FilterDefinitionBlock gChromaShiftDefinition;
extern FilterDefinitionBlock gAddBorderDefinition;
extern FilterDefinitionBlock gRemoveFramesDefinition;
extern FilterDefinitionBlock gRGBConvertDefinition;
extern FilterDefinitionBlock gColorSpaceConvertDefinition;
extern FilterDefinitionBlock gCrossConversionCorrectionDefinition;
extern FilterDefinitionBlock gInterlaceMotionDefinition;

namespace {
// Registration order: the order in which the host lists the filters.
FilterDefinitionBlock* const kDefinitions[] = {
    &gDeinterlaceDefinition,
    &gSatHueBrightContrDefinition,
    &gIVTCDefinition,
    &gIVTCManualDefinition,
    &gFieldShiftDefinition,
    &gCorrectFrameRateBlurDefinition,
    &gMedianDefinition,
    &gWideScreenDefinition,
    &gAutoYUY2Definition,
    &gChromaShiftDefinition,
    &gAddBorderDefinition,
    &gRemoveFramesDefinition,
    &gRGBConvertDefinition,
    &gColorSpaceConvertDefinition,
    &gCrossConversionCorrectionDefinition,
    &gInterlaceMotionDefinition};
constexpr int32_t kDefinitionCount = static_cast<int32_t>(sizeof kDefinitions / sizeof kDefinitions[0]);
}  // namespace

FilterDefinitionRecord* GetFilterDefinition(int32_t index) {
  // The pool manager exists from the first lookup on, before any filter needs it.
  ThreadPoolManager::Instance();
  // With the 16 entries above, index 15 gives the last record and 16 gives null, which ends the
  // registration loop.
  if (index < 0 || index >= kDefinitionCount) return nullptr;
  return &kDefinitions[index]->record;
}
