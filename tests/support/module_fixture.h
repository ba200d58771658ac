// The built module, loaded once per test process through the real host in its
// checked mode.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "khost/host.h"

namespace kevra_test {

inline std::unique_ptr<khost::Module> LoadModule(const khost::HostOptions& options = {}) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, options);
  module->SetChecked(true);
  return module;
}

// Asserts that a statement raises exactly this message through the host.
#define EXPECT_HOST_ERROR(statement, text)                          \
  do {                                                              \
    try {                                                           \
      statement;                                                    \
      ADD_FAILURE() << "no error raised, expected: " << (text);     \
    } catch (const khost::HostError& e) {                           \
      EXPECT_STREQ((text), e.what());                               \
    }                                                               \
  } while (0)

}  // namespace kevra_test
