/*
 * Connects the host's calls to the filter objects. BuildDefinition puts the entry functions into a
 * filter's record; when the host calls one, it finds the object through the activation's block and
 * forwards to the matching method. Most go through Enter, which also stores the activation for
 * that method to use, and an instance without an object gets a neutral answer such as 0, false or
 * Refuse. The rest serves scripts: checked reading of call arguments and escaping of paths.
 */
#include "frame/entries.h"

#include <cstring>

namespace {

// Finds the object and records the activation of this call in it. A block whose
// object was destroyed by a failed Init holds null: such calls do nothing.
FilterBase* Enter(HostActivation* activation) {
  FilterBase* filter = FilterFromBlock(activation->block);
  // Renewed on each call and before the method runs, since filters reach their frames through it.
  if (filter != nullptr) filter->activation_ = activation;
  return filter;
}

bool Accelerated(const HostActivation* activation) {
  // The version test comes first, so the context field is not read on an older host.
  return HostApiVersion() >= HostVersion::Accelerated && activation->acceleratorContext != nullptr;
}

}  // namespace

void EntryDeinit(HostActivation* activation, const HostFunctions*) {
  FilterBase* filter = FilterFromBlock(activation->block);
  if (filter == nullptr) return;
  // Only the destructor runs; the object's memory is not freed here. Clearing the pointer
  // afterwards makes a later call, or a second deinit, find no object.
  filter->~FilterBase();
  *static_cast<FilterBase**>(activation->block) = nullptr;
}

int32_t EntryRun(HostActivation* activation, const HostFunctions*) {
  if (FilterBase* f = Enter(activation)) f->Run();
  return 0;
}

uint32_t EntryNegotiateFormat(HostActivation* activation, const HostFunctions*) {
  FilterBase* f = Enter(activation);
  return f ? f->NegotiateFormat() : NegotiationFlags::Refuse;
}

int32_t EntryConfig(HostActivation* activation, const HostFunctions*, WindowHandle parent) {
  FilterBase* f = Enter(activation);
  // Zero means success: a missing object and a Configure that returns false both give 1.
  return (f && f->Configure(parent)) ? 0 : 1;
}

int32_t EntryStart(HostActivation* activation, const HostFunctions*) {
  if (FilterBase* f = Enter(activation)) {
    // EntryEnd makes the same test, which pairs StartAccelerated with EndAccelerated and Start
    // with End.
    if (Accelerated(activation))
      f->StartAccelerated(activation->acceleratorContext);
    else
      f->Start();
  }
  return 0;
}

int32_t EntryEnd(HostActivation* activation, const HostFunctions*) {
  if (FilterBase* f = Enter(activation)) {
    if (Accelerated(activation))
      f->EndAccelerated(activation->acceleratorContext);
    else
      f->End();
  }
  return 0;
}

void EntryLegacyString(HostActivation* activation, const HostFunctions*, char* buffer) {
  // This call passes no capacity, so the caller's buffer must have room for 80 characters.
  constexpr int32_t kLegacyCapacity = 80;
  if (FilterBase* f = Enter(activation)) f->WriteScriptCall(buffer, kLegacyCapacity);
}

bool EntryScriptCall(HostActivation* activation, const HostFunctions*, char* buffer, int32_t capacity) {
  FilterBase* f = Enter(activation);
  if (f == nullptr || buffer == nullptr || capacity < 1) return false;
  // Emptied first, so that a filter that writes nothing is reported as false instead of leaving
  // old text behind.
  buffer[0] = 0;
  f->WriteScriptCall(buffer, capacity);
  return buffer[0] != 0;
}

void EntryDescribeSettings(HostActivation* activation, const HostFunctions*, char* buffer, int32_t capacity) {
  if (FilterBase* f = Enter(activation)) f->DescribeSettings(buffer, capacity);
}

int32_t EntrySerialize(HostActivation* activation, const HostFunctions*, char* buffer, int32_t capacity) {
  FilterBase* f = Enter(activation);
  return f ? f->Serialize(buffer, capacity) : 0;
}

int32_t EntryDeserialize(HostActivation* activation, const HostFunctions*, const char* buffer, int32_t length) {
  FilterBase* f = Enter(activation);
  return f ? f->Deserialize(buffer, length) : 0;
}

bool EntryRequestSourceFrames(HostActivation* activation, const HostFunctions*, int64_t outputFrame,
                              FrameRequester* requester) {
  FilterBase* f = Enter(activation);
  return f ? f->RequestSourceFrames(outputFrame, requester) : false;
}

bool EntryEvent(HostActivation* activation, const HostFunctions*, uint32_t event, const void* data) {
  FilterBase* f = Enter(activation);
  return f ? f->HandleEvent(event, data) : false;
}

bool EntryRunAccelerated(HostActivation* activation, const HostFunctions*) {
  // The accelerated run has no result of its own: nothing was rendered.
  if (FilterBase* f = Enter(activation)) f->RunAccelerated(activation->acceleratorContext);
  return false;
}

void EntryFilterModActivate(FilterModHostActivation* activation) {
  // Goes around Enter because this activation is of another type and has its own field in the
  // filter.
  if (FilterBase* f = FilterFromBlock(activation->block)) f->filterModActivation_ = activation;
}

int32_t EntryFilterModCall(HostActivation* activation, const HostFunctions*, int32_t operation, void* data) {
  FilterBase* f = Enter(activation);
  return f ? f->FilterModEntry(activation, operation, data) : 0;
}

void BuildDefinition(FilterDefinitionBlock& block, const FilterTraits& t) {
  FilterDefinitionRecord& r = block.record;
  // Must precede the assignments: it clears the extension as well as the record, and fields not
  // set below stay zero.
  std::memset(&block, 0, sizeof block);
  r.name = t.name;
  r.description = t.description;
  r.author = kAuthor;
  r.instanceSize = t.instanceSize;
  r.init = t.init;
  r.deinit = &EntryDeinit;
  r.run = &EntryRun;
  r.negotiate = &EntryNegotiateFormat;
  // An entry the filter does not support stays null.
  r.configure = t.configurable ? &EntryConfig : nullptr;
  r.legacyString = &EntryLegacyString;
  r.start = &EntryStart;
  r.end = &EntryEnd;
  r.script = t.script;
  r.scriptCall = &EntryScriptCall;
  r.describe = &EntryDescribeSettings;
  r.serialize = &EntrySerialize;
  r.deserialize = &EntryDeserialize;
  r.copy = t.copy;
  r.copy2 = t.copy2;
  r.requestSourceFrames = t.requestsFrames ? &EntryRequestSourceFrames : nullptr;
  r.event = &EntryEvent;
  r.runAccelerated = &EntryRunAccelerated;
  block.extension.activate = &EntryFilterModActivate;
  block.extension.call = &EntryFilterModCall;
  // The record points into its own block, so a copied block would still refer to the first one's
  // extension.
  r.extension = &block.extension;
}

ScriptArguments::ScriptArguments(const ScriptArgument* args, int32_t argc, const char* signature)
    : args_(args), signature_(signature) {
  // The signature starts with the return type; one letter per argument follows.
  const int declared = signature && signature[0] ? static_cast<int>(std::strlen(signature)) - 1 : 0;
  // With the signature "0ii", 5 passed arguments count as 2, 1 as 1, and a negative number or a
  // null array as 0.
  count_ = args == nullptr ? 0 : (argc < declared ? (argc < 0 ? 0 : argc) : declared);
}

bool ScriptArguments::Int(int index, int32_t& out) const {
  // Letter index + 1 belongs to the argument, as letter 0 is the return type. On false, out keeps
  // its value, so Store leaves the field alone.
  if (!Has(index) || signature_[index + 1] != 'i') return false;
  out = args_[index].value.i;
  return true;
}

bool ScriptArguments::Text(int index, char* out, size_t capacity) const {
  // A capacity of 0 is turned away here because capacity - 1 below would wrap to a huge size.
  if (!Has(index) || signature_[index + 1] != 's' || capacity == 0) return false;
  const char* const* holder = args_[index].value.s;
  const char* text = (holder != nullptr && *holder != nullptr) ? *holder : "";
  // Looks no further than what fits: with capacity 4, "abcdef" is stored as "abc" and the
  // terminator.
  const size_t n = strnlen(text, capacity - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
  return true;
}

ScriptObjectRecord* NoScriptObject() {
  // One static record, shared by all callers, with a null method table.
  static ScriptObjectRecord record{nullptr, nullptr, nullptr};
  return &record;
}

std::string EscapeScriptPath(const char* path, size_t fieldSize, size_t limit) {
  std::string text;
  // The limit is tested before each character, not between the two halves of a doubled backslash:
  // with limit 3, ab\c gives ab and two backslashes, 4 characters.
  for (size_t i = 0; i < fieldSize && path[i] != 0 && text.size() < limit; ++i) {
    if (path[i] == '\\') text += '\\';
    text += path[i];
  }
  return text;
}
