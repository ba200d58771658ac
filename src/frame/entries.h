// The host entry points shared by every filter, and the building of definition records.
#pragma once

#include <cstdint>

#include "frame/filter_base.h"
#include "platform/plugin_api.h"

void EntryDeinit(HostActivation* activation, const HostFunctions* functions);
int32_t EntryRun(HostActivation* activation, const HostFunctions* functions);
uint32_t EntryNegotiateFormat(HostActivation* activation, const HostFunctions* functions);
int32_t EntryConfig(HostActivation* activation, const HostFunctions* functions, WindowHandle parent);
int32_t EntryStart(HostActivation* activation, const HostFunctions* functions);
int32_t EntryEnd(HostActivation* activation, const HostFunctions* functions);
void EntryLegacyString(HostActivation* activation, const HostFunctions* functions, char* buffer);
bool EntryScriptCall(HostActivation* activation, const HostFunctions* functions, char* buffer, int32_t capacity);
void EntryDescribeSettings(HostActivation* activation, const HostFunctions* functions, char* buffer,
                           int32_t capacity);
int32_t EntrySerialize(HostActivation* activation, const HostFunctions* functions, char* buffer, int32_t capacity);
int32_t EntryDeserialize(HostActivation* activation, const HostFunctions* functions, const char* buffer,
                         int32_t length);
bool EntryRequestSourceFrames(HostActivation* activation, const HostFunctions* functions, int64_t outputFrame,
                              FrameRequester* requester);
bool EntryEvent(HostActivation* activation, const HostFunctions* functions, uint32_t event, const void* data);
bool EntryRunAccelerated(HostActivation* activation, const HostFunctions* functions);
void EntryFilterModActivate(FilterModHostActivation* activation);
int32_t EntryFilterModCall(HostActivation* activation, const HostFunctions* functions, int32_t operation,
                           void* data);

inline constexpr const char* kAuthor = "KEVRA";

struct FilterTraits {
  const char* name;
  const char* description;
  int32_t instanceSize;
  InitEntry init;
  CopyEntry copy;
  Copy2Entry copy2;
  bool configurable;
  bool requestsFrames;
  ScriptObjectRecord* script;
};

// Fills a definition record and its extension for one filter class.
void BuildDefinition(FilterDefinitionBlock& block, const FilterTraits& traits);

template <class F>
FilterTraits TraitsOf(const char* name, const char* description, bool configurable, bool requestsFrames,
                      ScriptObjectRecord* script) {
  return FilterTraits{name,         description,    static_cast<int32_t>(sizeof(F) + 8),
                      &F::EntryInit, &F::EntryCopy, &F::EntryCopy2,
                      configurable, requestsFrames, script};
}

// Reads the arguments of a script call against its signature: only arguments
// that were passed are read, texts are cut to fit their field.
class ScriptArguments {
 public:
  ScriptArguments(const ScriptArgument* args, int32_t argc, const char* signature);
  bool Has(int index) const { return index >= 0 && index < count_; }
  bool Int(int index, int32_t& out) const;
  template <class T>
  void Store(int index, T& field) const {
    int32_t v;
    if (Int(index, v)) field = static_cast<T>(v);
  }
  void StoreSwitch(int index, uint8_t& field) const {
    int32_t v;
    if (Int(index, v)) field = v != 0 ? 1 : 0;
  }
  // Copies at most capacity - 1 characters and terminates; a null text is empty.
  bool Text(int index, char* out, size_t capacity) const;

 private:
  const ScriptArgument* args_;
  const char* signature_;
  int count_;
};

// The filter object a script handler's activation belongs to.
template <class F>
F* ScriptTarget(HostActivation* activation) {
  return static_cast<F*>(FilterFromBlock(activation->block));
}
