// Clips made with ffmpeg in a temporary directory, and the runner run on them.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kevra_test {

inline bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

#define KEVRA_REQUIRE_FFMPEG()                                               \
  do {                                                                       \
    if (!::kevra_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed"; \
  } while (0)

// Single-quoted for the shell.
inline std::string Quote(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Result {
  int exitCode = -1;
  std::string out, err;
};

// A temporary directory, removed with everything in it.
class ClipDir {
 public:
  ClipDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kevra-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ClipDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ClipDir(const ClipDir&) = delete;
  ClipDir& operator=(const ClipDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

  // Runs a shell command in the directory, capturing its output streams.
  Result Shell(const std::string& command) const {
    const std::string out = (path_ / ".stdout").string(), err = (path_ / ".stderr").string();
    const std::string line = "cd " + Quote(path_.string()) + " && ( " + command + " ) >" + Quote(out) + " 2>" +
                             Quote(err);
    const int status = std::system(line.c_str());
    Result r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
  }

  // ffmpeg's test source as a file in the directory: `format` is "y4m" or
  // "rawvideo", `pixFmt` an ffmpeg pix_fmt name, `source` a source name with
  // or without options of its own ("gradients=seed=1"). Odd sizes are scaled
  // to, as the test sources themselves make even ones.
  std::filesystem::path MakeClip(const std::string& name, const std::string& pixFmt, int width = 64, int height = 48,
                                 int frames = 5, const std::string& format = "y4m",
                                 const std::string& source = "testsrc2") const {
    const std::string container = format == "y4m" ? "yuv4mpegpipe" : format;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const char* join = source.find('=') == std::string::npos ? "=" : ":";
    const Result r = Shell("ffmpeg -v error -nostdin -y -f lavfi -i " + source + join + "size=" + size +
                           ":rate=25 -vf scale=" + std::to_string(width) + ":" + std::to_string(height) +
                           " -frames " + std::to_string(frames) + " -pix_fmt " + pixFmt + " -strict -1 -f " +
                           container + " " + Quote(name));
    if (r.exitCode != 0) throw std::runtime_error("ffmpeg could not make " + name + ": " + r.err);
    return path_ / name;
  }

  std::string Md5(const std::string& name) const {
    const Result r = Shell("md5sum " + Quote(name));
    return r.out.substr(0, 32);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// A test on clips in a temporary directory of its own, skipped where ffmpeg is missing.
class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A shell command that must succeed; what it printed goes with the failure.
  static void Run(const std::string& command) {
    ASSERT_EQ(0, std::system((command + " 2>&1").c_str())) << command;
  }

  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }

  ClipDir dir_;
};

#ifdef KEVRA_RUNNER_PATH
// The runner with arguments as the shell reads them.
inline Result RunRunner(const ClipDir& dir, const std::string& arguments) {
  return dir.Shell(Quote(KEVRA_RUNNER_PATH) + " " + arguments);
}
#endif

}  // namespace kevra_test
