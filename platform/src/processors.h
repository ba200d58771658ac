// The processors this process may run on, as CPU numbers of the system, in the
// order that gives them their compact index (bit i of a topology mask).
#pragma once

#include <vector>

namespace plat::detail {
const std::vector<int>& AllowedProcessors();
}  // namespace plat::detail
