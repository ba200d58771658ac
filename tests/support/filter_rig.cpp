/*
 * Drives one filter through the host for a test and offers checks on the frames that come out.
 * Either constructor ends in Create, which looks the filter up in the module and builds its
 * instance. Frames then gather in the clip through Add, Negotiate hands the clip's layout, rate
 * and length to the instance, and Start must follow before Run pulls frames from that same clip.
 * The free functions repeat a test body over a grid of cases and compare images.
 */
#include "filter_rig.h"

#include <cstring>
#include <stdexcept>

namespace kevra_test {

khost::HostOptions HostAt(int32_t version, std::string_view level) {
  khost::HostOptions options;
  options.version = version;
  options.cpuFeatures = khost::CpuFeaturesForLevel(level);
  return options;
}

// The module is loaded into owned_ first because module_ borrows the pointer from it. Members are
// destroyed in reverse order, so the instance goes before the module it was built on.
Rig::Rig(std::string_view filter, const std::vector<khost::ScriptValue>& settings, const RigOptions& options)
    : owned_(LoadModule(HostAt(options.version, options.level))),
      module_(owned_.get()),
      clip_(options.rateNumerator, options.rateDenominator) {
  Create(filter, settings, options);
}

Rig::Rig(khost::Module& module, std::string_view filter, const std::vector<khost::ScriptValue>& settings,
         const RigOptions& options)
    : module_(&module), clip_(options.rateNumerator, options.rateDenominator) {
  Create(filter, settings, options);
}

void Rig::Create(std::string_view filter, const std::vector<khost::ScriptValue>& settings, const RigOptions& options) {
  const FilterDefinitionRecord* record = module_->Find(filter);
  if (record == nullptr) throw std::invalid_argument("no filter " + std::string(filter));
  instance_ = std::make_unique<khost::Instance>(*module_, record, options.destination);
  // With no settings the script call is skipped altogether, which leaves the filter at its
  // defaults.
  if (!settings.empty()) instance_->Script(settings);
  instance_->SetDestinationFill(kSentinel);
}

Rig& Rig::Add(khost::Image frame) {
  clip_.Add(std::move(frame));
  return *this;
}

uint32_t Rig::Negotiate() {
  return instance_->Negotiate(clip_.Layout(), clip_.RateNumerator(), clip_.RateDenominator(), clip_.Count());
}

void Rig::Start() { instance_->Start(); }

const khost::Image& Rig::Run(int64_t frame) { return instance_->Run(frame, clip_); }

Rig& Rig::Started() {
  Negotiate();
  Start();
  return *this;
}

std::string Case::Name() const {
  return "format " + std::to_string(format) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
         " at " + level.name;
}

void ForEachCase(const std::vector<int32_t>& formats, const std::vector<Size>& sizes,
                 const std::vector<CpuLevelInfo>& levels, const std::function<void(const Case&)>& body) {
  for (const int32_t format : formats)
    for (const Size& size : sizes)
      for (const CpuLevelInfo& level : levels) {
        const Case c{format, size, level};
        SCOPED_TRACE(c.Name());
        body(c);
        // HasFatalFailure looks at the whole running test, so a fatal failure from before this
        // call also ends the loop, after its first case.
        if (::testing::Test::HasFatalFailure()) return;
      }
}

// Counts and shapes are compared first, since memcmp takes its length from `want` and would
// otherwise read past a smaller `got`. Padding between rows is ignored.
std::string FirstDifferentRow(const khost::Image& want, const khost::Image& got) {
  if (want.PlaneCount() != got.PlaneCount()) return "plane count";
  for (int p = 0; p < want.PlaneCount(); ++p) {
    if (want.Shape(p).rowBytes != got.Shape(p).rowBytes || want.Shape(p).rows != got.Shape(p).rows)
      return "plane " + std::to_string(p) + " shape";
    for (int32_t y = 0; y < want.Shape(p).rows; ++y)
      if (std::memcmp(want.Row(p, y), got.Row(p, y), static_cast<size_t>(want.Shape(p).rowBytes)) != 0)
        return "plane " + std::to_string(p) + " row " + std::to_string(y);
  }
  return "";
}

// Holds trivially for an image without planes or rows.
bool AllRowsHold(const khost::Image& image, uint8_t value) {
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t y = 0; y < image.Shape(p).rows; ++y)
      for (int32_t x = 0; x < image.Shape(p).rowBytes; ++x)
        if (image.Row(p, y)[x] != value) return false;
  return true;
}

}  // namespace kevra_test
