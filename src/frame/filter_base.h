// The base of every filter class and the host-version rules they share.
#pragma once

#include <atomic>
#include <new>
#include <cstdint>

#include "frame/frame_range_file.h"
#include "frame/image_description.h"
#include "frame/pixel_format.h"
#include "platform/plugin_api.h"

// The interface version the host reported at registration.
int32_t HostApiVersion();
void SetHostApiVersion(int32_t version);

namespace HostVersion {
inline constexpr int32_t Minimum = 12;         // below: every format refused, every Start raises
inline constexpr int32_t FrameRequests = 14;   // frame-request filters and StatelessTransform
inline constexpr int32_t Accelerated = 15;     // accelerated start and end
}  // namespace HostVersion

inline constexpr const char* kHostTooOldMessage = "This virtualdub version doesn't support this filter!";

class FilterBase {
 public:
  FilterBase() = default;
  FilterBase(const FilterBase&) = default;
  FilterBase& operator=(const FilterBase&) = delete;
  virtual ~FilterBase();

  virtual bool Init();
  virtual uint32_t NegotiateFormat() = 0;
  virtual void Start();
  virtual void Run();
  virtual void End();
  virtual bool Configure(WindowHandle parent);
  virtual void DescribeSettings(char* buffer, int32_t capacity);
  virtual void WriteScriptCall(char* buffer, int32_t capacity);
  virtual int32_t Serialize(char* buffer, int32_t capacity);
  virtual int32_t Deserialize(const char* buffer, int32_t length);
  virtual int64_t MapSourceFrame(int64_t outputFrame);
  virtual bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester);
  virtual void StartAccelerated(void* context);
  virtual void RunAccelerated(void* context);
  virtual void EndAccelerated(void* context);
  virtual bool HandleEvent(uint32_t event, const void* data);
  virtual bool InvalidateCaches();
  virtual int32_t FilterModEntry(HostActivation* activation, int32_t operation, void* data);

  // Bounded print: nothing below capacity 1, otherwise always terminated within it.
  static void FormatString(char* buffer, int32_t capacity, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  bool IsFullRange(const HostFrame& frame) const;
  ImageMatrix GetImageMatrix(const HostFrame& frame) const;
  int GetBitDepth(const HostFrame& frame) const;
  void DescribeImages(ImageDescription& description, bool negatePitches) const;

  // The colour information of a frame when the FilterMod host provides it.
  FrameColorInfo* ColorInfo(const HostFrame& frame) const;
  bool HasFrameInfoProvider() const {
    return filterModActivation_ != nullptr && filterModActivation_->provider != nullptr;
  }

  HostActivation* activation_ = nullptr;
  FilterModHostActivation* filterModActivation_ = nullptr;
  const HostFunctions* functions_ = nullptr;

 protected:
  // Neither returns: the host unwinds the call.
  [[noreturn]] void RaiseError(const char* message) const;
  [[noreturn]] void RaiseOutOfMemory() const;

  // Start's version check shared by the filters: raises below the given version.
  void RequireHostVersion(int32_t minimum, const char* message = kHostTooOldMessage) const;
  uint32_t CpuFeatures() const;

  // The start of every NegotiateFormat: false (refuse) below the minimum host
  // version or for a source code outside the set.
  bool AcceptSource(const FormatSet& formats) const;

  // The common steps of an accepting NegotiateFormat for the destination.
  void CopyLayoutToDestination() const;
  void RecordSourceColour(ImageDescription& description) const;
  void RecordDestinationColour(ImageDescription& description) const;
  // The three steps above in order, for a filter whose output keeps its source's format and size.
  void NegotiateSameLayout(ImageDescription& description) const;
  // The same for a filter whose output takes another format code at the source's size.
  void NegotiateToFormat(ImageDescription& description, HostPixelFormat code) const;

  // The settings text of a filter with a range-file mode: the file in file
  // mode, else the mode.
  static void DescribeModeOrFile(char* buffer, int32_t capacity, uint8_t fileMode, const char* path, int mode);

  // Start's reading of the range file a setting names: raises the reader's message.
  void LoadRangeFile(const char (&path)[1024], const FrameRangeDialect& dialect, FrameRangeTable& table) const;

  // Configure's body: the filter's dialog over its live settings, run modally.
  template <class Dialog, class Params>
  bool RunDialog(Params& live, WindowHandle parent) const {
    Dialog dialog(live, activation_->preview);
    return dialog.ShowModal(parent);
  }
};

// A filter object lives at the instance block's second word.
inline FilterBase* FilterFromBlock(void* block) { return block ? *static_cast<FilterBase**>(block) : nullptr; }
inline void* ObjectStorage(void* block) { return static_cast<char*>(block) + 8; }

// Per-class construction entries. Copies are made by the class's copy constructor:
// member-wise classes keep the defaulted one, pooled classes start a fresh base.
template <class Derived>
class FilterImpl : public FilterBase {
 public:
  static int32_t EntryInit(HostActivation* activation, const HostFunctions* functions) {
    static_assert(alignof(Derived) <= 8, "filter objects live at instance block + 8");
    void* block = activation->block;
    auto* object = new (ObjectStorage(block)) Derived();
    *static_cast<FilterBase**>(block) = object;
    object->activation_ = activation;
    object->functions_ = functions;
    bool ok = false;
    try {
      ok = object->Init();
    } catch (...) {
      DestroyInPlace(block, object);
      throw;
    }
    if (!ok) {
      DestroyInPlace(block, object);
      return 1;
    }
    return 0;
  }

  static void EntryCopy(HostActivation* source, const HostFunctions* functions, void* destinationBlock) {
    auto* from = static_cast<Derived*>(FilterFromBlock(source->block));
    auto* object = new (ObjectStorage(destinationBlock)) Derived(*from);
    *static_cast<FilterBase**>(destinationBlock) = object;
    object->functions_ = functions;
  }

  static void EntryCopy2(HostActivation* source, const HostFunctions* functions, void* destinationBlock,
                         HostActivation* newActivation, const HostFunctions* newFunctions) {
    EntryCopy(source, functions, destinationBlock);
    FilterBase* object = FilterFromBlock(destinationBlock);
    object->activation_ = newActivation;
    object->functions_ = newFunctions;
  }

 private:
  static void DestroyInPlace(void* block, Derived* object) {
    object->~Derived();
    // A host that deinits a failed instance anyway finds no object.
    *static_cast<FilterBase**>(block) = nullptr;
  }
};
