// The built module, loaded once per test process through the real host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "khost/host.h"

namespace kevra_test {

inline std::unique_ptr<khost::Module> LoadModule(const khost::HostOptions& options = {}) {
  return khost::Module::Load(KEVRA_MODULE_PATH, options);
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
