// A filter's job slot: what one worker thread runs for one band.
#pragma once

#include <cstdint>

struct ThreadJob;
using ThreadJobFunction = void (*)(ThreadJob* job);

struct ThreadJob {
  ThreadJobFunction function;  // the filter class's job body, called with this slot
  void* context;               // the filter object
  uint8_t code;                // 0: nothing to do; other values are the filter's own
  uint8_t threadIndex;         // written by the worker before the call
  uint8_t padding[14];         // explicit, so that no alignment is needed for 32 bytes
};
static_assert(sizeof(ThreadJob) == 32);
static_assert(alignof(ThreadJob) == 8);

inline constexpr int kMaxThreadJobs = 128;
