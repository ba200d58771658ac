// The host's video-filter plug-in interface as this module sees it: the records
// and calls exchanged between a host and a filter module. The layouts are our
// own; a host built against this header and the module agree on them.
#pragma once

#include <cstddef>
#include <cstdint>

using ModuleHandle = void*;
struct PlatformWindow;  // defined by the dialog layer
using WindowHandle = PlatformWindow*;

struct FilterDefinitionRecord;
struct FilterModDefinitionRecord;
struct FilterModHostActivation;

// Geometry of one frame. Pitches are signed: a negative pitch means the rows are
// stored bottom-up, and a plane pointer always addresses row 0.
struct FrameLayout {
  int32_t width;
  int32_t height;
  int64_t pitch;   // plane 1
  int32_t format;  // HostPixelFormat code
  int32_t reserved;
  int64_t pitch2;
  int64_t pitch3;
  int64_t pitch4;  // alpha
};
static_assert(sizeof(FrameLayout) == 48);

struct FramePlanes {
  void* data[4];  // planes 1, 2, 3 and alpha
};

struct HostFrame {
  int32_t depth;
  int32_t reserved;
  int64_t offset;
  uint32_t rateNumerator;
  uint32_t rateDenominator;
  int64_t frameCount;
  FrameLayout* layout;
  FramePlanes* planes;
  int64_t frameNumber;
};
static_assert(sizeof(HostFrame) == 56);

class HostPreview {
 public:
  virtual void ToggleWindow(WindowHandle dialog) = 0;
  virtual void RedrawFrame() = 0;
  virtual void Restart() = 0;
  virtual void AttachButton(WindowHandle button) = 0;

 protected:
  ~HostPreview() = default;
};

class FrameRequester {
 public:
  virtual bool RequestFrame(int32_t source, int64_t frame, uint64_t cookie) = 0;

 protected:
  ~FrameRequester() = default;
};

struct HostActivation {
  void* block;  // InstanceBlock: its first word holds the filter object's address
  HostFrame* dst;
  HostFrame* src;
  HostPreview* preview;           // null when no preview is open
  HostFrame* const* sources;      // in the order RequestSourceFrames asked for them
  int32_t sourceCount;
  int32_t outputCount;
  HostFrame* const* outputs;
  void* acceleratorContext;       // null when none
};

// Every callback receives the table it was reached through, so a host can keep
// its own state next to the table.
struct HostFunctions {
  void (*RegisterFilter)(const HostFunctions* self, ModuleHandle module, FilterDefinitionRecord* record,
                         int32_t size, FilterModDefinitionRecord* extension, int32_t extensionSize);
  bool (*MmxEnabled)(const HostFunctions* self);
  void (*RaiseOutOfMemory)(const HostFunctions* self);
  void (*RaiseError)(const HostFunctions* self, const char* message);
  uint32_t (*GetCpuFeatures)(const HostFunctions* self);
};

namespace CpuFeatureFlags {
inline constexpr uint32_t IntegerSse = 1u << 3;
inline constexpr uint32_t Sse2 = 1u << 5;
inline constexpr uint32_t Sse41 = 1u << 10;
inline constexpr uint32_t Avx = 1u << 11;
inline constexpr uint32_t Avx2 = 1u << 13;
}  // namespace CpuFeatureFlags

namespace NegotiationFlags {
inline constexpr uint32_t SeparateOutput = 0x01;
inline constexpr uint32_t ExtendedFormats = 0x04;
inline constexpr uint32_t AlignedRows = 0x08;
inline constexpr uint32_t StatelessTransform = 0x10;
inline constexpr uint32_t UsesFrameColorInfo = 0x40;
inline constexpr uint32_t Refuse = 0xFFFFFFFFu;
}  // namespace NegotiationFlags

// FilterMod extension.
struct FrameColorInfo {
  uint32_t maxValue[4];  // red or Y, green or U, blue or V, alpha
  int32_t colorSpace;    // 1 BT.601, 2 BT.709, anything else: absent
  int32_t colorRange;    // 1 limited, 2 full, anything else: absent
};

class FrameInfoProvider {
 public:
  virtual FrameColorInfo* Lookup(const FramePlanes* planes) = 0;

 protected:
  ~FrameInfoProvider() = default;
};

struct FilterModHostActivation {
  void* block;
  FrameInfoProvider* provider;  // may be null
};

// Script objects.
struct ScriptArgument {
  uint8_t hostPart[16];
  union {
    int32_t i;
    const char* const* s;  // points at the host's pointer to the text
    uint64_t raw;
  } value;
};
static_assert(sizeof(ScriptArgument) == 24);
static_assert(offsetof(ScriptArgument, value) == 16);

using ScriptHandler = void (*)(void* interpreter, HostActivation* activation, const ScriptArgument* args,
                               int32_t argc);

struct ScriptMethodEntry {
  ScriptHandler handler;
  const char* name;
  const char* signature;
};
static_assert(sizeof(ScriptMethodEntry) == 24);

struct ScriptObjectRecord {
  void* reserved1;
  const ScriptMethodEntry* methods;  // one entry and an all-null terminator, or null
  void* reserved3;
};
static_assert(sizeof(ScriptObjectRecord) == 24);

// Entry points.
using InitEntry = int32_t (*)(HostActivation*, const HostFunctions*);
using DeinitEntry = void (*)(HostActivation*, const HostFunctions*);
using RunEntry = int32_t (*)(HostActivation*, const HostFunctions*);
using NegotiateEntry = uint32_t (*)(HostActivation*, const HostFunctions*);
using ConfigEntry = int32_t (*)(HostActivation*, const HostFunctions*, WindowHandle parent);
using LegacyStringEntry = void (*)(HostActivation*, const HostFunctions*, char* buffer);
using StartEndEntry = int32_t (*)(HostActivation*, const HostFunctions*);
using ScriptCallEntry = bool (*)(HostActivation*, const HostFunctions*, char* buffer, int32_t capacity);
using DescribeEntry = void (*)(HostActivation*, const HostFunctions*, char* buffer, int32_t capacity);
using SerializeEntry = int32_t (*)(HostActivation*, const HostFunctions*, char* buffer, int32_t capacity);
using DeserializeEntry = int32_t (*)(HostActivation*, const HostFunctions*, const char* buffer, int32_t length);
using CopyEntry = void (*)(HostActivation* source, const HostFunctions*, void* destinationBlock);
using Copy2Entry = void (*)(HostActivation* source, const HostFunctions*, void* destinationBlock,
                            HostActivation* newActivation, const HostFunctions* newFunctions);
using RequestFramesEntry = bool (*)(HostActivation*, const HostFunctions*, int64_t outputFrame,
                                    FrameRequester* requester);
using EventEntry = bool (*)(HostActivation*, const HostFunctions*, uint32_t event, const void* data);
using RunAcceleratedEntry = bool (*)(HostActivation*, const HostFunctions*);
using FilterModActivateEntry = void (*)(FilterModHostActivation*);
using FilterModCallEntry = int32_t (*)(HostActivation*, const HostFunctions*, int32_t operation, void* data);

struct FilterDefinitionRecord {
  FilterDefinitionRecord* next;
  FilterDefinitionRecord* previous;
  ModuleHandle module;
  const char* name;
  const char* description;
  const char* author;
  void* privateData;
  int32_t instanceSize;
  int32_t padding;
  InitEntry init;
  DeinitEntry deinit;
  RunEntry run;
  NegotiateEntry negotiate;
  ConfigEntry configure;
  LegacyStringEntry legacyString;
  StartEndEntry start;
  StartEndEntry end;
  ScriptObjectRecord* script;
  ScriptCallEntry scriptCall;
  DescribeEntry describe;
  SerializeEntry serialize;
  DeserializeEntry deserialize;
  CopyEntry copy;
  void* prefetchOld;
  Copy2Entry copy2;
  RequestFramesEntry requestSourceFrames;
  EventEntry event;
  RunAcceleratedEntry runAccelerated;
  void* reserved[3];
  FilterModDefinitionRecord* extension;
};
static_assert(sizeof(FilterDefinitionRecord) == 248);
static_assert(offsetof(FilterDefinitionRecord, extension) == 240);

struct FilterModDefinitionRecord {
  FilterModActivateEntry activate;
  FilterModCallEntry call;
};
static_assert(sizeof(FilterModDefinitionRecord) == 16);

// A definition record and its extension directly behind it, as one block.
struct FilterDefinitionBlock {
  FilterDefinitionRecord record;
  FilterModDefinitionRecord extension;
};
static_assert(offsetof(FilterDefinitionBlock, extension) == 248);

inline constexpr int32_t kFilterDefinitionSize = 248;
inline constexpr int32_t kFilterModDefinitionSize = 16;

using ModuleInitExport = int32_t (*)(ModuleHandle, const HostFunctions*, int32_t* version, int32_t* compatible);
using FilterModModuleInitExport = int32_t (*)(ModuleHandle, const HostFunctions*, int32_t* version,
                                              int32_t* compatible, int32_t* filterModVersion,
                                              int32_t* filterModMinimum);
using ModuleDeinitExport = void (*)(ModuleHandle, const HostFunctions*);
