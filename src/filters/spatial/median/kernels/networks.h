// Median-selection networks, built at compile time: Batcher's odd-even merge
// sort on the next power of two, its padding wires taken as the largest value
// (so that the comparators they meet drop out or become renamings), then pruned
// back from the one output the median needs. Each step keeps only the min or
// the max where the other result is never read again.
//
// Holds no instruction-set code: each kernel file applies the networks with its
// own vectors.
#pragma once

#include <cstdint>

namespace median::net {
namespace {

// Wire a receives min(a, b) and wire b max(a, b); a step that needs one of the
// two results computes only that one.
struct Step {
  uint8_t a, b;
  bool min, max;
};

inline constexpr int kMaxInputs = 32;
inline constexpr int kMaxSteps = 256;  // Batcher's sort of 32 wires has 191 comparators

struct Network {
  int inputs = 0;
  int output = 0;  // the wire that ends holding the median
  int count = 0;
  Step steps[kMaxSteps]{};
};

constexpr Network Build(int inputs) {
  int wires = 1;
  while (wires < inputs) wires *= 2;
  Step sorted[kMaxSteps]{};
  int sortedCount = 0;
  for (int p = 1; p < wires; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < wires; j += 2 * k)
        for (int i = 0; i < k && i + j + k < wires; ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
            sorted[sortedCount++] = {static_cast<uint8_t>(i + j), static_cast<uint8_t>(i + j + k), true, true};

  // Padding wires carry the largest value: a comparator with one on its max side
  // changes nothing, one with a padding wire on its min side only swaps what
  // the two wires carry, which a renaming of the slots does for free.
  int slot[kMaxInputs]{};
  bool padding[kMaxInputs]{};
  for (int w = 0; w < wires; ++w) {
    slot[w] = w;
    padding[w] = w >= inputs;
  }
  Step kept[kMaxSteps]{};
  int keptCount = 0;
  for (int s = 0; s < sortedCount; ++s) {
    const int a = sorted[s].a, b = sorted[s].b;
    if (padding[b]) continue;
    if (padding[a]) {
      const int t = slot[a];
      slot[a] = slot[b];
      slot[b] = t;
      padding[a] = false;
      padding[b] = true;
      continue;
    }
    kept[keptCount++] = {static_cast<uint8_t>(slot[a]), static_cast<uint8_t>(slot[b]), true, true};
  }

  // Back from the median: a step whose results are never read goes, and a step
  // of which only one result is read computes that one.
  Network net;
  net.inputs = inputs;
  net.output = slot[(inputs - 1) / 2];
  bool live[kMaxInputs]{};
  live[net.output] = true;
  Step reversed[kMaxSteps]{};
  int n = 0;
  for (int s = keptCount - 1; s >= 0; --s) {
    Step step = kept[s];
    step.min = live[step.a];
    step.max = live[step.b];
    if (!step.min && !step.max) continue;
    live[step.a] = live[step.b] = true;
    reversed[n++] = step;
  }
  for (int s = 0; s < n; ++s) net.steps[s] = reversed[n - 1 - s];
  net.count = n;
  return net;
}

template <int Inputs>
inline constexpr Network kNetwork = Build(Inputs);

// Min and max operations a network costs.
constexpr int Operations(const Network& net) {
  int ops = 0;
  for (int s = 0; s < net.count; ++s) ops += (net.steps[s].min ? 1 : 0) + (net.steps[s].max ? 1 : 0);
  return ops;
}

}  // namespace
}  // namespace median::net
