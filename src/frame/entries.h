// The host entry points shared by every filter, and the building of definition records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  // Copies at most capacity - 1 characters and terminates; a null text is empty.
  bool Text(int index, char* out, size_t capacity) const;

 private:
  const ScriptArgument* args_;
  const char* signature_;
  int count_;
};

// The filter object a script handler's activation belongs to, or null when
// there is none (no activation, or an instance whose Init failed).
template <class F>
F* ScriptTarget(HostActivation* activation) {
  return activation != nullptr ? static_cast<F*>(FilterFromBlock(activation->block)) : nullptr;
}

// The script object of a filter with the one method "Config": its arguments, by
// F::kScriptSignature, go to F::ScriptConfig(const ScriptArguments&) of the
// activation's filter; without a filter the call does nothing.
template <class F>
ScriptObjectRecord* ConfigScriptOf() {
  struct Method {
    static void Entry(void*, HostActivation* activation, const ScriptArgument* args, int32_t argc) {
      if (F* f = ScriptTarget<F>(activation)) f->ScriptConfig(ScriptArguments(args, argc, F::kScriptSignature));
    }
  };
  static const ScriptMethodEntry methods[] = {{&Method::Entry, "Config", F::kScriptSignature}, {}};
  static ScriptObjectRecord record{nullptr, methods, nullptr};
  return &record;
}
// The script object of a filter without a script method.
ScriptObjectRecord* NoScriptObject();

// Builds a filter's definition record at start-up; the result only gives the
// registration a place to run from.
template <class F>
bool DefineFilter(FilterDefinitionBlock& block, const char* name, const char* description, bool configurable,
                  bool requestsFrames, ScriptObjectRecord* script) {
  BuildDefinition(block, TraitsOf<F>(name, description, configurable, requestsFrames, script));
  return true;
}

// Defines a filter's definition record `block` and builds it at start-up.
#define KEVRA_DEFINE_FILTER(block, Filter, name, description, configurable, requestsFrames, script)       \
  FilterDefinitionBlock block;                                                                         \
  namespace {                                                                                          \
  [[maybe_unused]] const bool kRegistered =                                                            \
      DefineFilter<Filter>(block, name, description, configurable, requestsFrames, script);            \
  }

// A file name as a script call carries it: every backslash doubled. Reads at
// most fieldSize characters of the path and stops once the text reaches
// `limit` characters, so a doubled backslash may end one past it.
std::string EscapeScriptPath(const char* path, size_t fieldSize, size_t limit);
