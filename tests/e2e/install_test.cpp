// An installed prefix works wherever it is moved: the runner finds its module
// in ../lib/kevra, and a project builds on the host library through
// find_package(khost).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using kevra_test::WriteFile;

// Installs the build tree into a scratch directory, renames the prefix, and then exercises the
// renamed copy in two ways. First the installed runner must print its version and produce the same
// bytes as the runner from the build tree. Then the small program below is configured, compiled
// and linked against the moved prefix, and loads the moved module. Steps that later ones depend on
// use ASSERT, so a failed install or build stops the test there.
constexpr const char* kConsumer = R"(#include <cstdio>
#include "khost/host.h"
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("%zu\n", khost::Module::Load(argv[1])->Registrations().size());
})";

std::string SanitizerFlags() {
  // A list such as "address,undefined" becomes "-fsanitize=address,undefined"; an empty setting
  // adds no flag at all.
  const std::string sanitize = KEVRA_SANITIZE_FLAGS;
  return sanitize.empty() ? "" : "-fsanitize=" + sanitize;
}

TEST(Install, MovedPrefixRunsAChainAndBuildsOnTheHostLibrary) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  const auto install = dir.Shell(Quote(KEVRA_CMAKE) + " --install " + Quote(KEVRA_BINARY_DIR) + " --prefix first");
  ASSERT_EQ(0, install.exitCode) << install.err;
  // After the rename, an absolute path to the old prefix recorded during installation leads
  // nowhere, so lookups have to work relative to the new place.
  std::filesystem::rename(dir / "first", dir / "moved");
  for (const char* file : {"bin/kevra-run", "lib/kevra/kevra.vdf", "share/doc/kevra/README.md",
                           "include/kevra/khost/host.h", "include/kevra/platform/plugin_api.h"})
    EXPECT_TRUE(std::filesystem::exists(dir / "moved" / file)) << file;
  if (std::string(KEVRA_MAN_PAGE) == "1") {
    EXPECT_TRUE(std::filesystem::exists(dir / "moved/share/man/man1/kevra-run.1"));
  }

  const std::string runner = Quote((dir / "moved/bin/kevra-run").string());
  const auto version = dir.Shell(runner + " --version");
  EXPECT_EQ(0, version.exitCode);
  EXPECT_EQ("kevra-run " KEVRA_VERSION "\n", version.out);

  dir.MakeClip("in.y4m", "yuv420p", 64, 48, 10);
  // Both runners get this same chain; only the output name differs, so any byte difference comes
  // from the runner or the module it loads.
  const std::string chain = " -q -i in.y4m -f RemoveFrames -c 'Config(3, 1, 5)' -o ";
  const auto built = dir.Shell(Quote(KEVRA_RUNNER_PATH) + chain + "built.y4m");
  ASSERT_EQ(0, built.exitCode) << built.err;
  const auto installed = dir.Shell(runner + chain + "installed.y4m");
  ASSERT_EQ(0, installed.exitCode) << installed.err;
  EXPECT_EQ(ReadFile(dir / "built.y4m"), ReadFile(dir / "installed.y4m"));

  std::filesystem::create_directory(dir / "consumer");
  WriteFile(dir / "consumer/main.cpp", kConsumer);
  WriteFile(dir / "consumer/CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.25)\nproject(consumer CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
            "find_package(khost 1 REQUIRED)\nadd_executable(consumer main.cpp)\n"
            "target_link_libraries(consumer PRIVATE khost::khost)\n");
  // Passed to both compiler and linker, because instrumented code also needs the sanitizer runtime
  // at link time.
  const std::string flags = SanitizerFlags();
  // The && makes the exit code cover configuring and building; only standard output is discarded,
  // so errors still reach the failure message.
  const auto build = dir.Shell(Quote(KEVRA_CMAKE) + " -S consumer -B consumer/build -DCMAKE_BUILD_TYPE=Release" +
                               " -DCMAKE_CXX_COMPILER=" + Quote(KEVRA_CXX) + " -DCMAKE_PREFIX_PATH=" +
                               Quote((dir / "moved").string()) + " -DCMAKE_CXX_FLAGS=" + Quote(flags) +
                               " -DCMAKE_EXE_LINKER_FLAGS=" + Quote(flags) + " >/dev/null && " + Quote(KEVRA_CMAKE) +
                               " --build consumer/build >/dev/null");
  ASSERT_EQ(0, build.exitCode) << build.out << build.err;
  const auto loaded = dir.Shell("consumer/build/consumer moved/lib/kevra/kevra.vdf");
  EXPECT_EQ(0, loaded.exitCode) << loaded.err;
  // The consumer prints the module's registration count, so adding or removing a registration
  // means updating this number.
  EXPECT_EQ("16\n", loaded.out);
}

}  // namespace
