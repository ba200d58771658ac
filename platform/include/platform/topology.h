// The processor topology as a list of relationship entries, the way the pools
// read it: one entry per processor core with the mask of its logical
// processors, plus entries of other kinds that a reader skips.
//
// Logical processors are numbered compactly, bit i being the i-th processor the
// process may run on (at most 64, one processor group).
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

enum class ProcessorRelation : uint32_t { Core = 0, NumaNode = 1, Cache = 2, Package = 3 };

struct ProcessorEntry {
  uint64_t mask;
  ProcessorRelation relation;
};

class TopologySource {
 public:
  virtual ~TopologySource() = default;
  // False when the topology cannot be read.
  virtual bool Query(std::vector<ProcessorEntry>& entries) = 0;
};

// The source the pools read: the system's unless a test replaced it.
bool QueryTopology(std::vector<ProcessorEntry>& entries);
// Test-only: replaces the source (null restores the system's). The caller keeps ownership.
void SetTopologySource(TopologySource* source);

// The system's source: the allowed processors, grouped into cores by the
// kernel's topology files (one core per processor when they are missing).
TopologySource& SystemTopology();

// Test-only fault injection: the n-th query from now on fails; 0 disarms.
namespace fault {
void FailTopology(int nth);
}  // namespace fault

}  // namespace plat
