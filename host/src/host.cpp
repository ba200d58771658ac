/*
 * Loads a filter module, gives it a table of host functions and drives the filters it registers.
 * Module owns the state behind that table, and an Instance holds one filter's data block with the
 * activation record passed to its callbacks. Negotiation comes before running: Probe records the
 * flags and layouts that Run uses to choose between a separate destination and an in-place copy.
 * Run then gathers the requested source frames, and RunOn builds their records, calls the filter
 * and checks what it wrote.
 */
#include "khost/host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace khost {
namespace {

// Works only for the table inside a State. A copy of the table at another address would make the
// cast point at unrelated memory.
Module::State& StateOf(const HostFunctions* table) {
  // The table is the first member of the state.
  return *reinterpret_cast<Module::State*>(const_cast<HostFunctions*>(table));
}

void HostRegisterFilter(const HostFunctions* self, ModuleHandle, FilterDefinitionRecord* record, int32_t size,
                        FilterModDefinitionRecord* extension, int32_t extensionSize) {
  // Only the pointers are stored, and Find reads the name through them later, so the module must
  // keep its records in place after registration.
  StateOf(self).registrations.push_back({record, size, extension, extensionSize});
}
bool HostMmxEnabled(const HostFunctions* self) { return StateOf(self).options.mmx; }
void HostRaiseOutOfMemory(const HostFunctions*) { throw HostOutOfMemory(); }
// The exception leaves through the module's own call into the host. A null message becomes an
// empty text, because std::string cannot be built from null.
void HostRaiseError(const HostFunctions*, const char* message) { throw HostError(message ? message : ""); }
uint32_t HostCpuFeatures(const HostFunctions* self) { return StateOf(self).options.cpuFeatures; }

bool SameLayout(const FrameLayout& a, const FrameLayout& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format && a.pitch == b.pitch &&
         a.pitch2 == b.pitch2 && a.pitch3 == b.pitch3 && a.pitch4 == b.pitch4;
}

// Cuts at the last " v", so "Blur v1.2" gives "Blur" and a name without that mark comes back
// whole. The result views the caller's characters and owns nothing.
std::string_view ShortName(std::string_view name) {
  const size_t v = name.rfind(" v");
  return v == std::string_view::npos ? name : name.substr(0, v);
}

}  // namespace

uint32_t NativeCpuFeatures() {
  uint32_t f = 0;
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse")) f |= CpuFeatureFlags::IntegerSse;
  if (__builtin_cpu_supports("sse2")) f |= CpuFeatureFlags::Sse2;
  if (__builtin_cpu_supports("sse4.1")) f |= CpuFeatureFlags::Sse41;
  if (__builtin_cpu_supports("avx")) f |= CpuFeatureFlags::Avx;
  if (__builtin_cpu_supports("avx2")) f |= CpuFeatureFlags::Avx2;
  return f;
}

// Each named level includes the ones below it. The mask at the end drops what this processor
// lacks, so "avx2" on a machine that stops at AVX gives the same flags as "avx".
uint32_t CpuFeaturesForLevel(std::string_view level) {
  using namespace CpuFeatureFlags;
  uint32_t wanted;
  if (level == "plain")
    wanted = 0;
  else if (level == "isse")
    wanted = IntegerSse;
  else if (level == "sse2")
    wanted = IntegerSse | Sse2;
  else if (level == "sse41")
    wanted = IntegerSse | Sse2 | Sse41;
  else if (level == "avx")
    wanted = IntegerSse | Sse2 | Sse41 | Avx;
  else if (level == "avx2")
    wanted = IntegerSse | Sse2 | Sse41 | Avx | Avx2;
  else if (level == "native")
    wanted = ~0u;
  else
    throw std::invalid_argument("unknown CPU level '" + std::string(level) +
                                "' (plain, isse, sse2, sse41, avx, avx2 or native)");
  return wanted & NativeCpuFeatures();
}

std::unique_ptr<Module> Module::Load(const std::string& path, const HostOptions& options) {
  std::unique_ptr<Module> m(new Module());
  // RTLD_NOW makes an unresolved function fail here instead of in the middle of a run, and
  // RTLD_LOCAL keeps the module's symbols from satisfying those of libraries loaded later.
  m->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m->handle_ == nullptr) throw std::runtime_error("cannot load module " + path + ": " + dlerror());
  m->state_ = std::make_unique<State>();
  State& s = *m->state_;
  s.table = HostFunctions{&HostRegisterFilter, &HostMmxEnabled, &HostRaiseOutOfMemory, &HostRaiseError,
                          &HostCpuFeatures};
  s.options = options;
  // Passed by address: the module reads the host's version here and may write its own over it,
  // which is why the reported values are taken after the call.
  int32_t version = options.version, compatible = 0;
  if (options.filterMod) {
    auto init = reinterpret_cast<FilterModModuleInitExport>(m->Symbol("FilterModModuleInit"));
    if (init == nullptr) throw std::runtime_error("module has no FilterMod registration export");
    int32_t fmVersion = 0, fmMinimum = 0;
    // The result is stored, not judged: a module that reports failure is still returned, and the
    // caller has to look at registrationResult.
    m->registrationResult = init(m->handle_, &s.table, &version, &compatible, &fmVersion, &fmMinimum);
    m->reportedFilterModVersion = fmVersion;
    m->reportedFilterModMinimum = fmMinimum;
  } else {
    auto init = reinterpret_cast<ModuleInitExport>(m->Symbol("VirtualdubFilterModuleInit2"));
    if (init == nullptr) throw std::runtime_error("module has no registration export");
    m->registrationResult = init(m->handle_, &s.table, &version, &compatible);
  }
  m->reportedVersion = version;
  m->reportedCompatible = compatible;
  return m;
}

// Also runs when Load throws. After a failed dlopen the handle is null, Symbol gives null, and
// state_, not yet created, is not touched.
Module::~Module() {
  if (auto deinit = reinterpret_cast<ModuleDeinitExport>(Symbol("VirtualdubFilterModuleDeinit")))
    deinit(handle_, &state_->table);
  // The module stays mapped: its worker threads and statics end with the process.
}

void* Module::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

// Accepts the full display name or the one without its version. When several versions share a
// short name, the one registered first wins; null means no match.
const FilterDefinitionRecord* Module::Find(std::string_view name) const {
  for (const Registration& r : state_->registrations) {
    const std::string_view display = r.record->name;
    if (display == name || ShortName(display) == name) return r.record;
  }
  return nullptr;
}

FrameColorInfo* ColorInfoProvider::Lookup(const FramePlanes* planes) {
  ++lookups;
  // Records are keyed by the address of the first plane, and null planes share one record. The
  // defaults go in only on the first lookup, so what a filter has since written stays. Callers
  // hold two of these pointers at once while copying one record to another, so an insertion must
  // not move existing records.
  auto [it, inserted] = records_.try_emplace(planes ? planes->data[0] : nullptr, defaults);
  return &it->second;
}

// Keeps a bounded number of requests however many the filter makes. A filter
// may ask for billions: past the bound a call only notes that there were
// more (a store, where a count would make each call wait for the last).
struct Instance::Requester final : FrameRequester {
  explicit Requester(FrameRequests& into) : into_(into) {}
  // The flag reaches the caller's struct only here, so the requester has to go out of scope before
  // anyone reads more.
  ~Requester() { into_.more = more_; }
  bool RequestFrame(int32_t, int64_t frame, uint64_t) override {
    if (left_ != 0) {
      into_.frames.push_back(frame);
      --left_;
    } else {
      more_ = true;
    }
    // Past the bound the answer is still true, so the filter sees no difference between a kept
    // request and a dropped one.
    return true;
  }

 private:
  FrameRequests& into_;
  size_t left_ = FrameRequests::kMaxFrames;
  bool more_ = false;
};

Instance::Instance(Module& module, const FilterDefinitionRecord* record, LayoutOptions layout)
    : Instance(module, record, layout, true) {}

// With construct false the block stays junk and init is not called: Copy uses this and lets the
// filter's own copy callback fill the block.
Instance::Instance(Module& module, const FilterDefinitionRecord* record, LayoutOptions layout, bool construct)
    : module_(module), record_(record), layoutOptions_(layout) {
  if (record == nullptr) throw std::invalid_argument("no such filter");
  const size_t size = static_cast<size_t>(record->instanceSize);
  block_.reset(new uint8_t[size]);
  // Junk, so that a field the filter forgets to set shows.
  std::memset(block_.get(), 0xCD, size);
  // These pointers lead into this same object, so an Instance must stay at its address once built.
  srcFrame_.layout = &srcLayout_;
  srcFrame_.planes = &srcPlanes_;
  dstFrame_.layout = &dstLayout_;
  dstFrame_.planes = &dstPlanes_;
  activation_.block = block_.get();
  activation_.src = &srcFrame_;
  activation_.dst = &dstFrame_;
  if (construct) {
    initResult_ = record->init(&activation_, module_.Functions());
    // Zero means success. Only a live instance gets deinit, so a filter whose init failed is not
    // asked to tear down what it did not set up.
    live_ = initResult_ == 0;
  }
}

Instance::~Instance() {
  if (live_) record_->deinit(&activation_, module_.Functions());
}

std::unique_ptr<Instance> Instance::Copy(bool withNewActivation) {
  // Only the filter's block is copied. Flags, negotiated layouts and the colour provider start
  // afresh, so the copy needs its own negotiation before it runs.
  std::unique_ptr<Instance> copy(new Instance(module_, record_, layoutOptions_, false));
  if (withNewActivation)
    record_->copy2(&activation_, module_.Functions(), copy->block_.get(), &copy->activation_, module_.Functions());
  else
    record_->copy(&activation_, module_.Functions(), copy->block_.get());
  copy->initResult_ = 0;
  // Set after the callback, so that a copy that throws is destroyed without deinit.
  copy->live_ = true;
  return copy;
}

// For filters that have an extension record. Once a provider is set, colour information is carried
// along with the frames; set it before Negotiate so that what the filter writes for its
// destination there is carried too.
void Instance::ActivateFilterMod(FrameInfoProvider* provider) {
  filterMod_.block = block_.get();
  filterMod_.provider = provider;
  record_->extension->activate(&filterMod_);
}

const char* Instance::ScriptSignature() const {
  if (record_->script == nullptr || record_->script->methods == nullptr) return nullptr;
  return record_->script->methods[0].signature;
}

void Instance::Script(const std::vector<ScriptValue>& values) {
  const char* signature = ScriptSignature();
  if (signature == nullptr) throw std::invalid_argument(std::string(record_->name) + " has no script method");
  // The first character of the signature is not an argument. "0is" therefore takes two: an
  // integer, then a text.
  const size_t expected = std::strlen(signature) - 1;
  if (values.size() != expected)
    throw std::invalid_argument("Config takes " + std::to_string(expected) + " arguments, " +
                                std::to_string(values.size()) + " given");
  std::vector<ScriptArgument> args(values.size());
  // Sized up front, because each text argument stores the address of its slot here and a growing
  // vector would move the slots.
  std::vector<const char*> texts(values.size(), nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    std::memset(&args[i], 0, sizeof args[i]);
    const char kind = signature[i + 1];
    if (kind == 'i') {
      if (!std::holds_alternative<int32_t>(values[i]))
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be an integer");
      args[i].value.i = std::get<int32_t>(values[i]);
    } else {
      if (!std::holds_alternative<std::string>(values[i]))
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a text");
      texts[i] = std::get<std::string>(values[i]).c_str();
      args[i].value.s = &texts[i];
    }
  }
  ScriptRaw(args.data(), static_cast<int32_t>(args.size()));
}

// Passes the arguments on without checking count or kind, which Script does before it calls this.
void Instance::ScriptRaw(const ScriptArgument* args, int32_t argc) {
  if (ScriptSignature() == nullptr) throw std::invalid_argument(std::string(record_->name) + " has no script method");
  record_->script->methods[0].handler(nullptr, &activation_, args, argc);
}

std::string Instance::Describe(int32_t capacity) {
  // At least one byte is allocated, so a capacity of 0 or less still gives a readable buffer,
  // while the filter is told the capacity as given. The bounded strnlen copes with a text that
  // fills the buffer without a terminator.
  std::vector<char> buffer(static_cast<size_t>(std::max(capacity, 1)), 0);
  record_->describe(&activation_, module_.Functions(), buffer.data(), capacity);
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string Instance::ScriptCall(int32_t capacity, bool* result) {
  std::vector<char> buffer(static_cast<size_t>(std::max(capacity, 1)), 0);
  const bool r = record_->scriptCall(&activation_, module_.Functions(), buffer.data(), capacity);
  if (result) *result = r;
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string Instance::LegacyString() {
  // The callback is given no length, so the filter has to keep its text within these 80 bytes.
  char buffer[80] = {};
  record_->legacyString(&activation_, module_.Functions(), buffer);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

int32_t Instance::Configure(WindowHandle parent) {
  if (record_->configure == nullptr) throw std::invalid_argument(std::string(record_->name) + " has no dialog");
  return record_->configure(&activation_, module_.Functions(), parent);
}

uint32_t Instance::Negotiate(const FrameLayout& source, uint32_t rateNumerator, uint32_t rateDenominator,
                             int64_t count) {
  Probe(source, rateNumerator, rateDenominator, count);
  LayOutDestination();
  return flags_;
}

uint32_t Instance::Probe(const FrameLayout& source, uint32_t rateNumerator, uint32_t rateDenominator,
                         int64_t count) {
  srcLayout_ = source;
  srcFrame_.rateNumerator = rateNumerator;
  srcFrame_.rateDenominator = rateDenominator;
  srcFrame_.frameCount = count;
  srcFrame_.depth = 0;
  srcFrame_.offset = 0;
  // The destination starts out equal to the source, so a filter that changes nothing has
  // negotiated the same layout.
  dstLayout_ = source;
  dstFrame_.rateNumerator = rateNumerator;
  dstFrame_.rateDenominator = rateDenominator;
  dstFrame_.frameCount = count;
  dstFrame_.depth = -1;
  dstFrame_.offset = 0;
  // The filter's colour record for the destination is filed under these planes. LayOutDestination
  // replaces dstPlanes_, so the old key is kept to find that record again.
  askedPlanes_ = dstPlanes_;
  flags_ = record_->negotiate(&activation_, module_.Functions());
  negotiatedDst_ = dstLayout_;
  sourceFormat_ = source.format;
  return flags_;
}

void Instance::LayOutDestination() {
  // The destination with the colour information the filter gave that frame.
  if (SeparateOutput() && !PlaneShapes(negotiatedDst_.format, negotiatedDst_.width, negotiatedDst_.height).empty()) {
    try {
      work_ = Image::FromLayout(negotiatedDst_, layoutOptions_);
    } catch (const std::runtime_error&) {
      return;  // a layout the host cannot give: Run says so
    }
    // The layout as asked, not as allocated: if the filter left a pitch at 0, work_ reports the
    // pitch chosen for it, and comparing that with the request would make Run allocate again for
    // each frame.
    workLayout_ = negotiatedDst_;
    dstLayout_ = work_.Layout();
    dstPlanes_ = work_.Planes();
    if (filterMod_.provider != nullptr)
      *filterMod_.provider->Lookup(&dstPlanes_) = *filterMod_.provider->Lookup(&askedPlanes_);
  }
}

void Instance::Start() { record_->start(&activation_, module_.Functions()); }
void Instance::End() { record_->end(&activation_, module_.Functions()); }

bool Instance::Event(uint32_t event) { return record_->event(&activation_, module_.Functions(), event, nullptr); }

void Instance::CheckGuards(const char* stage, const Image& destination) const {
  for (const Image* image : guarded_)
    if (!image->GuardsIntact())
      throw std::logic_error(std::string(record_->name) + " wrote outside a frame's planes during " + stage);
  if (!destination.Empty() && !destination.GuardsIntact())
    throw std::logic_error(std::string(record_->name) + " wrote outside the destination's planes during " + stage);
}

void Instance::KeepSources(const Image& destination) {
  // Runs parallel to guarded_, index by index. The destination's slot is not refreshed, and
  // CheckSourcesKept skips the same one, since the filter is meant to write there.
  kept_.resize(guarded_.size());
  for (size_t e = 0; e < guarded_.size(); ++e)
    if (guarded_[e] != &destination) guarded_[e]->SaveRows(kept_[e]);
}

void Instance::CheckSourcesKept(const Image& destination) const {
  for (size_t e = 0; e < guarded_.size(); ++e) {
    if (guarded_[e] == &destination) continue;
    const std::string where = guarded_[e]->FirstChange(kept_[e]);
    if (!where.empty())
      throw std::logic_error(std::string(record_->name) + " changed its source frame " +
                             std::to_string(sourceFrames_[e].frameNumber) + " during Run: " + where);
  }
}

void Instance::Ask(int64_t outputFrame, FrameRequests& into) {
  into.frames.clear();
  into.more = false;
  if (record_->requestSourceFrames != nullptr) {
    Requester requester(into);
    record_->requestSourceFrames(&activation_, module_.Functions(), outputFrame, &requester);
  }
  // No callback, or one that asks for nothing, means the frame of the same number. The list is
  // thus not empty afterwards, which Run relies on when it takes the first source.
  if (into.frames.empty()) into.frames.push_back(outputFrame);
}

void Instance::PrepareDestination(Image& destination) {
  if (destinationFill_) destination.Fill(*destinationFill_);
  if (filterMod_.provider != nullptr && !work_.Empty() && &destination != &work_)
    *filterMod_.provider->Lookup(&destination.Planes()) = *filterMod_.provider->Lookup(&work_.Planes());
}

// Needs at least one source, as the first also becomes the activation's own source frame. For an
// in-place filter the caller passes the destination as that first image.
void Instance::RunOn(int64_t outputFrame, const std::vector<SourceFrame>& sources, const SourceTiming& timing,
                     Image& destination) {
  const size_t n = sources.size();
  // All the arrays get their full size before any address is taken, because the records point into
  // one another.
  sourceFrames_.assign(n, HostFrame{});
  sourceLayouts_.assign(n, FrameLayout{});
  sourcePlanes_.assign(n, FramePlanes{});
  sourcePointers_.assign(n, nullptr);
  guarded_.clear();
  // One entry per distinct frame: a frame asked for twice is the same record.
  size_t entries = 0;
  for (size_t i = 0; i < n; ++i) {
    const SourceFrame& s = sources[i];
    size_t e = 0;
    while (e < entries && !(guarded_[e] == s.image && sourceFrames_[e].frameNumber == s.number)) ++e;
    // Requests for frames 4, 5 and 4, with the same image both times for 4, make two entries, and
    // the pointers lead to entries 0, 1 and 0.
    if (e == entries) {
      ++entries;
      guarded_.push_back(s.image);
      sourceLayouts_[e] = s.image->Layout();
      // Gives the filter the format code it saw in negotiation, even if the image reports another.
      if (sourceFormat_ != 0) sourceLayouts_[e].format = sourceFormat_;
      sourcePlanes_[e] = s.image->Planes();
      HostFrame& f = sourceFrames_[e];
      f.layout = &sourceLayouts_[e];
      f.planes = &sourcePlanes_[e];
      f.rateNumerator = timing.rateNumerator;
      f.rateDenominator = timing.rateDenominator;
      f.frameCount = timing.count;
      f.frameNumber = s.number;
    }
    sourcePointers_[i] = &sourceFrames_[e];
  }

  srcFrame_ = *sourcePointers_[0];
  srcLayout_ = *srcFrame_.layout;
  srcPlanes_ = *srcFrame_.planes;
  // The assignment above brought pointers into the per-entry arrays. They are turned back to the
  // instance's own members, where the constructor first set them.
  srcFrame_.layout = &srcLayout_;
  srcFrame_.planes = &srcPlanes_;
  dstLayout_ = destination.Layout();
  // In place the destination is a source frame, under the code the filter gave its destination.
  if (sourceFormat_ != 0 && !SeparateOutput()) dstLayout_.format = negotiatedDst_.format;
  dstPlanes_ = destination.Planes();
  dstFrame_.frameNumber = outputFrame;
  activation_.sources = sourcePointers_.data();
  activation_.sourceCount = static_cast<int32_t>(n);

  // An in-place filter's destination is its first source frame: every other frame it is handed stays as it was.
  const bool checked = module_.Checked();
  if (checked) KeepSources(destination);
  record_->run(&activation_, module_.Functions());
  // Guards are checked after each run, but the comparison of source rows happens only for a
  // checked module, as it needs a saved copy of the rows.
  CheckGuards("Run", destination);
  if (checked) CheckSourcesKept(destination);
}

const Image& Instance::Run(int64_t outputFrame, FrameSource& source) {
  Ask(outputFrame, requests_);
  const int64_t last = source.Count() - 1;
  std::vector<SourceFrame> sources;
  sources.reserve(requests_.frames.size());
  for (const int64_t asked : requests_.frames) {
    // Requests beyond either end get the nearest frame: with 100 frames, -1 becomes 0 and 100
    // becomes 99. The source must have at least one frame.
    const int64_t number = std::clamp<int64_t>(asked, 0, last);
    // Only the address is kept, so the source has to keep each frame it returned valid until the
    // run is over.
    sources.push_back({&source.Frame(number), number});
  }

  if (SeparateOutput()) {
    // The destination as negotiated, pitches included (a pitch of 0 is the host's to choose).
    if (work_.Empty() || !SameLayout(workLayout_, negotiatedDst_)) {
      work_ = Image::FromLayout(negotiatedDst_, layoutOptions_);
      workLayout_ = negotiatedDst_;
    }
    PrepareDestination(work_);
  } else {
    // In place: the filter works on a copy of its first source frame, so that
    // the frames it reads beside it stay as they came.
    const Image& first = *sources[0].image;
    if (work_.Empty() || !SameLayout(workLayout_, first.Layout())) {
      work_ = Image::FromLayout(first.Layout(), layoutOptions_);
      workLayout_ = first.Layout();
    }
    work_.CopyFrom(first);
    // Being the source frame, it carries the source frame's colour information.
    if (filterMod_.provider != nullptr)
      *filterMod_.provider->Lookup(&work_.Planes()) = *filterMod_.provider->Lookup(&first.Planes());
    // Only the first entry is redirected. If the filter asked for 7, 6 and 7, the last still reads
    // the untouched original, and RunOn gives it an entry of its own because the images differ.
    sources[0].image = &work_;
  }
  RunOn(outputFrame, sources, {source.RateNumerator(), source.RateDenominator(), source.Count()}, work_);
  // Refers to the instance's working image, which the next Run writes over, so a caller that needs
  // the picture longer must copy it.
  return work_;
}

}  // namespace khost
