// The host for instances of this process's own copy of the module code (the
// white-box tests): the built module, loaded once per process, drives them
// through its function table. Its registration does not reach this copy, so
// the copy takes the host's interface version here.
#pragma once

#include <memory>

#include "frame/filter_base.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace kevra_test {

inline khost::Module& InProcessHostModule() {
  static std::unique_ptr<khost::Module> module = [] {
    auto m = LoadModule();
    SetHostApiVersion(m->Options().version);
    return m;
  }();
  return *module;
}

}  // namespace kevra_test
