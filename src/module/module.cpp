// The module's three exports: registration with a host and its counterpart.
#include "frame/filter_base.h"
#include "frame/filter_dialog.h"
#include "module/registry.h"

// extern "C" keeps the exported names unmangled, so a host can look them up by their exact
// spelling, and the visibility attribute exports them even when the build hides symbols by
// default.
#define KEVRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kInterfaceVersion = 20;
constexpr int32_t kCompatibleVersion = 9;
constexpr int32_t kFilterModVersion = 6;
constexpr int32_t kFilterModMinimum = 6;

// Asks for records from index 0 upwards until a lookup gives null, so the registry alone decides
// how many filters there are and in what order. Both init functions share it and differ only in
// filterMod, which passes the record's extension and its size along; the plain interface gets null
// and 0 instead.
void RegisterAll(ModuleHandle module, const HostFunctions* functions, bool filterMod) {
  SetModuleInstance(module);
  for (int32_t index = 0;; ++index) {
    FilterDefinitionRecord* record = GetFilterDefinition(index);
    if (record == nullptr) break;
    if (filterMod)
      functions->RegisterFilter(functions, module, record, kFilterDefinitionSize, record->extension,
                                kFilterModDefinitionSize);
    else
      functions->RegisterFilter(functions, module, record, kFilterDefinitionSize, nullptr, 0);
  }
}

}  // namespace

KEVRA_EXPORT int32_t VirtualdubFilterModuleInit2(ModuleHandle module, const HostFunctions* functions,
                                                 int32_t* version, int32_t* compatible) {
  // The pointer carries a value both ways: the host's own version is read here, before 20 is
  // written over it below.
  const int32_t hostVersion = *version;
  RegisterAll(module, functions, false);
  SetHostApiVersion(hostVersion);
  *version = kInterfaceVersion;
  *compatible = kCompatibleVersion;
  return 0;
}

KEVRA_EXPORT int32_t FilterModModuleInit(ModuleHandle module, const HostFunctions* functions, int32_t* version,
                                         int32_t* compatible, int32_t* filterModVersion, int32_t* filterModMinimum) {
  const int32_t hostVersion = *version;
  RegisterAll(module, functions, true);
  SetHostApiVersion(hostVersion);
  *version = kInterfaceVersion;
  *compatible = kCompatibleVersion;
  *filterModVersion = kFilterModVersion;
  *filterModMinimum = kFilterModMinimum;
  return 0;
}

KEVRA_EXPORT void VirtualdubFilterModuleDeinit(ModuleHandle, const HostFunctions*) {}
