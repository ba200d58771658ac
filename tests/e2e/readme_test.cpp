// The README's examples run as written, and its filter sections name each
// filter's arguments as the runner does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using kevra_test::RunRunner;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::vector<std::string>& Readme() {
  static const std::vector<std::string> lines = Lines(ReadFile(std::string(KEVRA_SOURCE_DIR) + "/README.md"));
  return lines;
}

// The blocks fenced as "```sh example".
std::vector<std::string> Examples() {
  std::vector<std::string> blocks;
  bool inside = false;
  for (const std::string& line : Readme()) {
    if (!inside && line == "```sh example") {
      inside = true;
      blocks.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      blocks.back() += line + "\n";
    }
  }
  EXPECT_FALSE(inside) << "an example block has no end";
  return blocks;
}

// Runs an example in a directory of its own that holds `clip` as in.mp4, with
// kevra-run on the PATH; every command of a pipeline must succeed, and an
// out.mp4 it writes holds frames.
void RunExample(const std::string& example, const ClipDir& clip) {
  SCOPED_TRACE(example);
  ClipDir dir;
  std::filesystem::copy_file(clip / "in.mp4", dir / "in.mp4");
  const std::string path = std::filesystem::path(KEVRA_RUNNER_PATH).parent_path().string();
  const auto r = dir.Shell("PATH=" + Quote(path) + ":\"$PATH\" bash -e -o pipefail -c " + Quote(example) +
                           " </dev/null");
  ASSERT_EQ(0, r.exitCode) << r.err;
  if (example.find("out.mp4") == std::string::npos) return;
  const auto probe = dir.Shell(
      "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 out.mp4");
  EXPECT_GT(std::atoi(probe.out.c_str()), 0) << probe.err;
}

// An in.mp4 of 24 frames; `pixFmt` yuv444p lets x264 take an odd height.
void MakeMp4(const ClipDir& dir, int height, const std::string& pixFmt = "yuv420p") {
  dir.MakeClip("in.y4m", pixFmt, 720, height, 24);
  ASSERT_EQ(0, dir.Shell("ffmpeg -v error -nostdin -i in.y4m -pix_fmt " + pixFmt + " in.mp4").exitCode);
}

// On a PAL clip, on the 720x405 of a 16:9 picture scaled to 720 columns
// (which the examples crop to a multiple of 4; its in.mp4 is 4:4:4, which
// x264 takes at an odd height) and on the 720x404 it becomes.
class ReadmeExamples : public ::testing::TestWithParam<int> {};

TEST_P(ReadmeExamples, EveryExampleRunsAsWritten) {
  KEVRA_REQUIRE_FFMPEG();
  const std::vector<std::string> examples = Examples();
  ASSERT_GE(examples.size(), 8u);
  ClipDir made;
  MakeMp4(made, GetParam(), GetParam() % 2 == 0 ? "yuv420p" : "yuv444p");
  for (const std::string& example : examples) RunExample(example, made);
}

INSTANTIATE_TEST_SUITE_P(Heights, ReadmeExamples, ::testing::Values(576, 405, 404));

// Every ffmpeg of an example prints only its errors, so that its progress
// lines do not overwrite the runner's, and one that writes a file overwrites
// it, so that the example runs twice.
TEST(Readme, FfmpegInTheExamplesPrintsOnlyErrorsAndOverwrites) {
  for (const std::string& block : Examples()) {
    std::string example;  // continued lines joined
    for (size_t i = 0; i < block.size(); ++i) {
      if (block[i] == '\\' && i + 1 < block.size() && block[i + 1] == '\n') ++i;
      else example += block[i];
    }
    for (const std::string& line : Lines(example)) {
      std::istringstream commands(line);
      for (std::string command; std::getline(commands, command, '|');) {
        const size_t start = command.find_first_not_of(' ');
        if (start == std::string::npos || command.compare(start, 7, "ffmpeg ") != 0) continue;
        SCOPED_TRACE(command);
        const std::string end = command.substr(command.find_last_not_of(' ') - 1, 2);
        EXPECT_THAT(command, ::testing::HasSubstr(" -v error "));
        if (end != " -") {
          EXPECT_THAT(command, ::testing::HasSubstr(" -y "));
        }
      }
    }
  }
}

// Under "## The filters", each "### NAME" section gives the call with its
// arguments by name (or says there are none) and a table of them in that
// order: the same as --list prints.
TEST(Readme, FilterSectionsNameTheArgumentsAsListDoes) {
  ClipDir dir;
  const auto list = RunRunner(dir, "--list");
  ASSERT_EQ(0, list.exitCode) << list.err;
  std::map<std::string, std::string> calls;  // short name -> "Config(...)" or ""
  for (const std::string& line : Lines(list.out)) {
    const size_t name = line.find_first_not_of(" 0123456789");
    const size_t version = line.find(" v", name);
    const size_t call = line.find("Config(");
    calls[line.substr(name, version - name)] = call == std::string::npos ? "" : line.substr(call);
  }

  struct Section {
    std::string call;
    std::vector<std::string> table;
    bool none = false;
  };
  std::map<std::string, Section> sections;
  Section* current = nullptr;
  bool inFilters = false, inTable = false;
  for (const std::string& line : Readme()) {
    if (line.rfind("## ", 0) == 0) {
      inFilters = line == "## The filters";
      current = nullptr;
    } else if (inFilters && line.rfind("### ", 0) == 0) {
      current = &sections[line.substr(4)];
      inTable = false;
    } else if (current != nullptr) {
      if (line.rfind("`Config(", 0) == 0 && line.back() == '`') current->call = line.substr(1, line.size() - 2);
      if (line.rfind("No arguments", 0) == 0) current->none = true;
      if (line.rfind("| argument |", 0) == 0) inTable = true;
      else if (inTable && line.rfind("| ", 0) == 0 && line.rfind("|---", 0) != 0)
        current->table.push_back(line.substr(2, line.find(" |", 2) - 2));
      else if (line.rfind("|", 0) != 0)
        inTable = false;
    }
  }
  ASSERT_EQ(16u, sections.size());
  for (const auto& [name, section] : sections) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(calls.count(name)) << "no such filter";
    EXPECT_EQ(calls[name], section.call);
    EXPECT_EQ(calls[name].empty(), section.none);
    std::string named;
    for (const std::string& argument : section.table) named += (named.empty() ? "" : ", ") + argument;
    EXPECT_EQ(section.call, section.call.empty() ? "" : "Config(" + named + ")");
  }
}

}  // namespace
