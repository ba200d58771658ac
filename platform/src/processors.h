// Shared by the platform layer's sources.
#pragma once

#include <atomic>
#include <vector>

namespace plat::detail {
// The processors this process may run on, as CPU numbers of the system, in the
// order that gives them their compact index (bit i of a topology mask).
const std::vector<int>& AllowedProcessors();

// A fault-injection countdown armed by a test: true for the call that reaches zero.
inline bool Trip(std::atomic<int>& countdown) {
  int v = countdown.load();
  while (v > 0) {
    if (countdown.compare_exchange_weak(v, v - 1)) return v == 1;
  }
  return false;
}
}  // namespace plat::detail
