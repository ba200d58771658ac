// One filter instance through the real host, the way every filter test drives
// it: a filter by name, its script settings, a host version and CPU level; then
// frames, Negotiate, Start and Run. A separate destination is filled with
// kSentinel before every Run, so that an unwritten sample shows.
//
//   Rig rig("FieldShift", {2, 0, std::string()}, {.level = "sse2"});
//   rig.Add(SeededImage(64, 48, 15, 1)).Add(SeededImage(64, 48, 15, 2));
//   rig.Negotiate();
//   rig.Start();
//   const khost::Image& out = rig.Run(1);
//
// ForEachCase runs a body over formats × sizes × levels, each case named in the
// failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "khost/host.h"
#include "module_fixture.h"
#include "test_images.h"

namespace kevra_test {

inline constexpr uint8_t kSentinel = 0xEE;

struct RigOptions {
  int32_t version = 20;
  std::string level = "native";
  uint32_t rateNumerator = 25;
  uint32_t rateDenominator = 1;
  khost::LayoutOptions destination{};  // how the host lays out the instance's frames
};

class Rig {
 public:
  Rig(std::string_view filter, const std::vector<khost::ScriptValue>& settings = {}, const RigOptions& options = {});
  // On a module the caller keeps (and whose options it sets).
  Rig(khost::Module& module, std::string_view filter, const std::vector<khost::ScriptValue>& settings = {},
      const RigOptions& options = {});

  khost::Instance& Instance() { return *instance_; }
  khost::MemoryClip& Clip() { return clip_; }
  khost::Module& Module() { return *module_; }

  Rig& Add(khost::Image frame);
  // On the first frame's layout, the clip's rate and length.
  uint32_t Negotiate();
  void Start();
  const khost::Image& Run(int64_t frame);
  // Negotiate and Start.
  Rig& Started();

 private:
  void Create(std::string_view filter, const std::vector<khost::ScriptValue>& settings, const RigOptions& options);

  std::unique_ptr<khost::Module> owned_;
  khost::Module* module_;
  std::unique_ptr<khost::Instance> instance_;
  khost::MemoryClip clip_;
};

// The options of a module at a version and CPU level.
khost::HostOptions HostAt(int32_t version, std::string_view level = "native");

struct Size {
  int32_t width, height;
};

struct Case {
  int32_t format;
  Size size;
  CpuLevelInfo level;
  std::string Name() const;
};

// The body once per format, size and level, in that nesting; a case whose body
// fails fatally ends the loop.
void ForEachCase(const std::vector<int32_t>& formats, const std::vector<Size>& sizes,
                 const std::vector<CpuLevelInfo>& levels, const std::function<void(const Case&)>& body);

// Rows of two images that differ, as "plane p row r"; empty when all agree.
std::string FirstDifferentRow(const khost::Image& want, const khost::Image& got);
// Whether every row byte of every plane holds the value.
bool AllRowsHold(const khost::Image& image, uint8_t value);

}  // namespace kevra_test
