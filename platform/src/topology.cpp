/*
 * Reports the processors this process may run on, grouped into cores and packages as bit masks.
 * AllowedProcessors fixes the compact numbering once, and LinuxTopology turns each position in
 * that list into a mask bit. QueryTopology first checks the injected failure, then asks the
 * replacement source or, without one, the system's.
 */
#include "platform/topology.h"

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <utility>

#include "processors.h"

namespace plat {
namespace {

std::atomic<TopologySource*> g_source{nullptr};
std::atomic<int> g_failTopology{0};

// True for exactly one caller, the one that takes the count from 1 to 0. With 2 armed, the first
// call returns false, the second true and later ones false. A failed exchange reloads v, so
// concurrent callers each take their own step.
bool Trip(std::atomic<int>& countdown) {
  int v = countdown.load();
  while (v > 0) {
    if (countdown.compare_exchange_weak(v, v - 1)) return v == 1;
  }
  return false;
}

// A number from one of the kernel's per-processor topology files, -1 when absent.
int ReadTopologyValue(int cpu, const char* name) {
  char path[128];
  std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/%s", cpu, name);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  int value = -1;
  if (std::fscanf(f, "%d", &value) != 1) value = -1;
  std::fclose(f);
  return value;
}

class LinuxTopology final : public TopologySource {
 public:
  bool Query(std::vector<ProcessorEntry>& entries) override {
    entries.clear();
    const std::vector<int>& cpus = detail::AllowedProcessors();
    if (cpus.empty()) return false;
    // (package, core) -> mask of compact indices, in the order the cores appear.
    std::map<std::pair<int, int>, uint64_t> cores;
    std::map<int, uint64_t> packages;
    std::vector<std::pair<int, int>> order;
    for (size_t i = 0; i < cpus.size(); ++i) {
      const int package = ReadTopologyValue(cpus[i], "physical_package_id");
      int core = ReadTopologyValue(cpus[i], "core_id");
      // Without the files every processor counts as a core of its own.
      if (core < 0) core = -1 - static_cast<int>(i);
      // Core ids can repeat between packages, so the package is part of the key. Invented ids are
      // negative (-1, -2, ...) and can't meet real ones.
      const auto key = std::make_pair(package, core);
      auto [it, inserted] = cores.try_emplace(key, 0);
      if (inserted) order.push_back(key);
      // The shift stays in range because the list holds at most 64 processors. If CPUs 2, 3, 6 and
      // 7 are allowed and 2 and 6 share a core, that core's mask is binary 0101.
      it->second |= uint64_t{1} << i;
      packages[package] |= uint64_t{1} << i;
    }
    for (const auto& key : order) entries.push_back({cores[key], ProcessorRelation::Core});
    for (const auto& [package, mask] : packages) entries.push_back({mask, ProcessorRelation::Package});
    return true;
  }
};

}  // namespace

namespace detail {
// Read once, so later affinity changes don't renumber the bits. The list is empty if the kernel
// call fails, which makes Query return false.
const std::vector<int>& AllowedProcessors() {
  // Never destroyed: workers may still set their affinity while the module unloads.
  static const std::vector<int>* cpus = [] {
    auto* list = new std::vector<int>;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE && list->size() < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) list->push_back(cpu);
      }
    }
    return list;
  }();
  return *cpus;
}
}  // namespace detail

TopologySource& SystemTopology() {
  static LinuxTopology* source = new LinuxTopology;
  return *source;
}

bool QueryTopology(std::vector<ProcessorEntry>& entries) {
  if (Trip(g_failTopology)) {
    entries.clear();
    return false;
  }
  TopologySource* source = g_source.load();
  return (source != nullptr ? *source : SystemTopology()).Query(entries);
}

void SetTopologySource(TopologySource* source) { g_source.store(source); }

namespace fault {
void FailTopology(int nth) { g_failTopology.store(nth); }
}  // namespace fault

}  // namespace plat
