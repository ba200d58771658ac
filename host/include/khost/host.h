// A host that loads a filter module, registers its filters and drives instances
// of them frame by frame, the way an editor's filter chain does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "khost/image.h"
#include "platform/plugin_api.h"

namespace khost {

// A message a filter raised through the host; carries the text exactly.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct HostOutOfMemory : std::runtime_error {
  HostOutOfMemory() : std::runtime_error("out of memory") {}
};

uint32_t NativeCpuFeatures();
// "plain", "isse" (integer SSE), "sse2", "sse41", "avx", "avx2" or "native"; each level includes the ones below it,
// masked by what this processor has. Throws std::invalid_argument for anything else.
uint32_t CpuFeaturesForLevel(std::string_view level);

struct HostOptions {
  int32_t version = 20;
  bool filterMod = false;
  uint32_t cpuFeatures = NativeCpuFeatures();
  bool mmx = true;
};

struct Registration {
  FilterDefinitionRecord* record;
  int32_t size;
  FilterModDefinitionRecord* extension;
  int32_t extensionSize;
};

class Module {
 public:
  // Loads the module and registers its filters through the chosen export.
  static std::unique_ptr<Module> Load(const std::string& path, const HostOptions& options = {});
  ~Module();

  const std::vector<Registration>& Registrations() const { return state_->registrations; }
  // By display name or the part of it before " v".
  const FilterDefinitionRecord* Find(std::string_view name) const;
  HostOptions& Options() { return state_->options; }
  // Checked mode, the filter tests': after every Run the host also compares
  // each source frame that is not the filter's destination with a copy taken
  // before, and names the filter, frame and plane that changed.
  void SetChecked(bool on) { checked_ = on; }
  bool Checked() const { return checked_; }
  const HostFunctions* Functions() const { return &state_->table; }
  void* Symbol(const char* name) const;

  int32_t reportedVersion = 0;
  int32_t reportedCompatible = 0;
  int32_t reportedFilterModVersion = 0;
  int32_t reportedFilterModMinimum = 0;
  int32_t registrationResult = -1;

  // The host's function table and what it keeps beside it. The table comes
  // first so a callback can find the state from the table it was given.
  struct State {
    HostFunctions table;
    HostOptions options;
    std::vector<Registration> registrations;
  };

 private:
  Module() = default;
  void* handle_ = nullptr;
  std::unique_ptr<State> state_;
  bool checked_ = false;
};

// Source frames for an instance, by frame number.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int64_t Count() const = 0;
  virtual uint32_t RateNumerator() const = 0;
  virtual uint32_t RateDenominator() const = 0;
  virtual const FrameLayout& Layout() const = 0;
  virtual const Image& Frame(int64_t number) = 0;  // number within [0, Count())
};

// A clip held in memory.
class MemoryClip final : public FrameSource {
 public:
  MemoryClip(uint32_t rateNumerator, uint32_t rateDenominator) : num_(rateNumerator), den_(rateDenominator) {}
  void Add(Image image) { frames_.push_back(std::move(image)); }
  Image& At(size_t i) { return frames_[i]; }
  int64_t Count() const override { return static_cast<int64_t>(frames_.size()); }
  uint32_t RateNumerator() const override { return num_; }
  uint32_t RateDenominator() const override { return den_; }
  const FrameLayout& Layout() const override { return frames_.front().Layout(); }
  const Image& Frame(int64_t number) override { return frames_[static_cast<size_t>(number)]; }

 private:
  uint32_t num_, den_;
  std::vector<Image> frames_;
};

// The FilterMod colour information of frames: one record per frame, made on first lookup.
class ColorInfoProvider final : public FrameInfoProvider {
 public:
  FrameColorInfo* Lookup(const FramePlanes* planes) override;
  FrameColorInfo defaults{{0, 0, 0, 0}, 0, 0};
  int lookups = 0;

 private:
  std::map<const void*, FrameColorInfo> records_;
};

// One script argument: an integer or a text.
using ScriptValue = std::variant<int32_t, std::string>;

// The source frames a filter asked for one output frame, as it asked for them
// (not yet clamped to the clip), in request order. Only the first kMaxFrames
// are kept: the interface counts a frame's sources in 32 bits, and a filter
// may ask for billions (RemoveFrames with a huge period does).
struct FrameRequests {
  static constexpr size_t kMaxFrames = 4096;
  std::vector<int64_t> frames;
  bool more = false;  // the filter asked for more than these
};

// One source frame as Run is given it.
struct SourceFrame {
  const Image* image;
  int64_t number;
};

// The rate and count the source frames carry (a count of -1: not known yet).
struct SourceTiming {
  uint32_t rateNumerator;
  uint32_t rateDenominator;
  int64_t count;
};

class Instance {
 public:
  Instance(Module& module, const FilterDefinitionRecord* record, LayoutOptions layout = {});
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Result of the filter's init entry: 0 on success.
  int32_t InitResult() const { return initResult_; }
  const FilterDefinitionRecord* Record() const { return record_; }
  HostActivation& Activation() { return activation_; }
  void* Block() const { return block_.get(); }

  // Attaches the FilterMod activation with a provider (or none).
  void ActivateFilterMod(FrameInfoProvider* provider);
  void SetPreview(HostPreview* preview) { activation_.preview = preview; }
  void SetAcceleratorContext(void* context) { activation_.acceleratorContext = context; }
  // A separate destination is filled with this byte before every Run, so that a
  // sample the filter leaves unwritten shows.
  void SetDestinationFill(std::optional<uint8_t> value) { destinationFill_ = value; }

  // Calls the "Config" method; throws std::invalid_argument when the values do
  // not fit its signature.
  void Script(const std::vector<ScriptValue>& values);
  // Calls the method with a raw argument array, for tests of short calls.
  void ScriptRaw(const ScriptArgument* args, int32_t argc);
  const char* ScriptSignature() const;

  std::string Describe(int32_t capacity = 4096);
  std::string ScriptCall(int32_t capacity = 4096, bool* result = nullptr);
  std::string LegacyString();
  int32_t Configure(WindowHandle parent);

  // Fills the destination from the source (layout, rate, count), then negotiates
  // and lays out the destination (LayOutDestination).
  // Run hands the filter its frames under the codes it negotiated, whatever
  // code their images carry (a host may offer a stand-in code of the same layout).
  uint32_t Negotiate(const FrameLayout& source, uint32_t rateNumerator, uint32_t rateDenominator, int64_t count);
  // The negotiation alone: the filter's answer and the destination layout it
  // gave, with no frame laid out, so that asking about many codes costs no memory.
  uint32_t Probe(const FrameLayout& source, uint32_t rateNumerator, uint32_t rateDenominator, int64_t count);
  // Lays out the separate destination the last negotiation gave, so that
  // Start sees the pitches it left to the host and the frame Run will write.
  // Memory that runs out comes out as std::bad_alloc.
  void LayOutDestination();
  uint32_t Flags() const { return flags_; }
  const HostFrame& Destination() const { return dstFrame_; }
  const FrameLayout& DestinationLayout() const { return dstLayout_; }

  void Start();
  void End();
  // Runs one output frame and returns the destination image. An in-place
  // filter works on a copy of its source frame, so the source stays as it is.
  const Image& Run(int64_t outputFrame, FrameSource& source);
  const std::vector<int64_t>& LastRequests() const { return requests_.frames; }

  // The frames an output frame asks for: the frame itself when the filter does not say.
  void Ask(int64_t outputFrame, FrameRequests& into);
  // Runs one output frame on the given source frames (one per kept request, in
  // request order) into `destination`. For an in-place filter the destination
  // must be the first source frame's image. Duplicates share one source entry.
  void RunOn(int64_t outputFrame, const std::vector<SourceFrame>& sources, const SourceTiming& timing,
             Image& destination);
  bool SeparateOutput() const {
    return flags_ != NegotiationFlags::Refuse && (flags_ & NegotiationFlags::SeparateOutput) != 0;
  }
  // The separate destination as negotiated (a pitch of 0 is the host's to
  // choose), and the layout options the host's frames for it get.
  const FrameLayout& NegotiatedDestination() const { return negotiatedDst_; }
  const LayoutOptions& FrameOptions() const { return layoutOptions_; }
  // Readies a separate destination for Run: the colour information the filter
  // gave its destination, and the fill when one is set.
  void PrepareDestination(Image& destination);
  bool Event(uint32_t event);

  // Copies through the copy entries into a new instance of the same record.
  std::unique_ptr<Instance> Copy(bool withNewActivation);

 private:
  struct Requester;
  Instance(Module& module, const FilterDefinitionRecord* record, LayoutOptions layout, bool construct);
  void CheckGuards(const char* stage, const Image& destination) const;
  void KeepSources(const Image& destination);
  void CheckSourcesKept(const Image& destination) const;

  Module& module_;
  const FilterDefinitionRecord* record_;
  LayoutOptions layoutOptions_;
  std::unique_ptr<uint8_t[]> block_;
  int32_t initResult_ = -1;
  bool live_ = false;

  FrameLayout srcLayout_{}, dstLayout_{};
  FramePlanes srcPlanes_{}, dstPlanes_{};
  HostFrame srcFrame_{}, dstFrame_{};
  HostActivation activation_{};
  FilterModHostActivation filterMod_{};
  uint32_t flags_ = NegotiationFlags::Refuse;

  std::vector<HostFrame> sourceFrames_;
  std::vector<FrameLayout> sourceLayouts_;
  std::vector<FramePlanes> sourcePlanes_;
  std::vector<HostFrame*> sourcePointers_;
  FrameRequests requests_;
  Image work_;  // in-place frame, or the separate destination
  FrameLayout workLayout_{};      // the layout work_ was laid out from
  FrameLayout negotiatedDst_{};   // the destination as the last negotiation left it
  int32_t sourceFormat_ = 0;      // the source code of the last negotiation; 0 before one
  FramePlanes askedPlanes_{};     // the destination planes the last negotiation was handed
  std::optional<uint8_t> destinationFill_;
  std::vector<const Image*> guarded_;
  std::vector<std::vector<uint8_t>> kept_;  // checked mode: the bytes of guarded_ before Run
};

}  // namespace khost
