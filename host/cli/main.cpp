// kevra-run: runs Y4M or raw video through a chain of the module's filters.
#include <sys/resource.h>
#include <sys/stat.h>
#include <langinfo.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "filter_arguments.h"
#include "khost/chain.h"
#include "khost/clip.h"
#include "khost/formats.h"
#include "khost/host.h"
#include "khost/pipeline.h"
#include "khost/script_text.h"
#include "khost/y4m.h"

namespace {

using namespace khost;

// An absent config is not the same as an empty one: without a -c, MakeFilter returns before any
// script call, and the filter runs with the settings it has after Init.
struct FilterSpec {
  std::string name;
  std::optional<std::string> config;
};

// Empty strings mean "not given": an empty raw selects the Y4M reader, an empty range becomes
// nullopt in Run, and an empty module makes ModulePath search beside the program.
struct Settings {
  std::string input, output, module, cpu = "native", raw, matrix = "601", range;
  std::vector<FilterSpec> filters;
  int32_t hostVersion = 20;
  bool list = false, filterMod = false, describe = false, quiet = false, rawOut = false;
};

// A failure the runner reports as it is.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The interface version the module's filters need at least: below it they take no format.
constexpr int32_t kFiltersNeedVersion = 12;
// The filters that need a later one, and Deinterlace's modes that do: their
// Start refuses below it, with a message that names no version.
constexpr int32_t kFrameRequestsVersion = 14;
constexpr std::string_view kNeedFrameRequests[] = {"Correct Frame Rate Blur", "FieldShift", "RemoveFrames", "IVTC",
                                                   "IVTC Manual"};

// A run killed by one of these leaves no temporary output beside its target;
// the process then ends by the signal as it would have, with the status a
// shell shows as 128 + the signal (130 for SIGINT).
extern "C" void OnTerminatingSignal(int signal) {
  // The removal comes first because the raise below ends the process.
  OutputFile::RemoveUncommitted();
  // Without the default action restored, the raise would enter this handler again. The signal is
  // blocked while its handler runs, so the raised one stays pending and ends the process when the
  // handler returns.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveOutputOnSignals() {
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction action{};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  // With all three signals masked, a second one, such as SIGTERM after SIGINT, waits until the
  // handler is done instead of interrupting the removal.
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) {
    struct sigaction had{};
    sigaction(signal, nullptr, &had);
    // The old action is read before ours is installed, since a signal that the parent process had
    // set to ignored must stay ignored.
    if (had.sa_handler == SIG_IGN) continue;  // as nohup left it
    sigaction(signal, &action, nullptr);
  }
}

// Cuts at the last " v", so "IVTC Manual v2" gives "IVTC Manual". A name without " v" comes back
// whole. List needs the short form because the argument table is keyed by it.
std::string ShortName(const std::string& name) {
  const size_t v = name.rfind(" v");
  return v == std::string::npos ? name : name.substr(0, v);
}

// Beside the runner as it is built, then where an install puts the module
// (PREFIX/bin and PREFIX/lib/kevra), so that a moved prefix still works.
std::string ModulePath(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw Failure("cannot find where kevra-run is (use --module PATH)");
  const std::filesystem::path places[] = {self.parent_path() / "kevra.vdf",
                                          self.parent_path().parent_path() / "lib" / "kevra" / "kevra.vdf"};
  for (const std::filesystem::path& place : places)
    if (std::filesystem::exists(place, ec)) return place.string();
  throw Failure("cannot find the module kevra.vdf beside " + self.string() + " nor in " +
                places[1].parent_path().lexically_normal().string() + " (use --module PATH)");
}

// Compares device and inode rather than the paths, so two spellings of one path, a symbolic link
// or a hard link all count as the same file. An output that does not exist yet fails its stat and
// counts as different.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (a == "-" || b == "-") return false;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Frames done and frames per second, every 250 ms on a terminal; the total
// where it is known.
class Progress {
 public:
  explicit Progress(bool quiet, int64_t total) : quiet_(quiet), tty_(isatty(2) != 0), total_(total) {}
  void Update(int64_t done) {
    if (quiet_ || !tty_) return;
    const auto now = Clock::now();
    if (now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    std::fprintf(stderr, "\rframe %s  fps %.1f  %s ", Done(done).c_str(), Fps(done), Times(done).c_str());
  }
  // With the peak of the memory the run held, which the length of the clip should not change.
  void Finish(int64_t done) {
    if (quiet_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On a terminal over the last progress line, cleared to its end first.
    std::fprintf(stderr, "%sframe %s  fps %.1f  %.2f s  peak %.1f MiB\n", tty_ ? "\r\x1b[K" : "", Done(done).c_str(),
                 Fps(done), seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::string Done(int64_t done) const {
    return std::to_string(done) + (total_ >= 0 ? "/" + std::to_string(total_) : std::string());
  }
  // Elapsed, and left where the total is known, as M:SS or H:MM:SS.
  std::string Times(int64_t done) const {
    const auto clock = [](double seconds) {
      const long s = static_cast<long>(seconds + 0.5);
      char text[32];
      if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
      else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
      return std::string(text);
    };
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string text = "elapsed " + clock(seconds);
    if (total_ >= 0 && done > 0 && done <= total_)
      text += "  left " + clock(seconds * static_cast<double>(total_ - done) / static_cast<double>(done));
    return text;
  }
  double Fps(int64_t done) const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  }
  bool quiet_, tty_;
  int64_t total_;
  Clock::time_point start_ = Clock::now(), shown_{};
};

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The filters write their settings texts in the host editor's 8-bit
// character set (the degree sign is the byte 0xB0); where the locale is UTF-8
// such a text is re-encoded, so that a terminal shows it. A text that is
// UTF-8 already (a path in it) stays as it is.
std::string ForTerminal(const std::string& text) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::string_view(codeset) != "UTF-8" || IsUtf8(text)) return text;
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Index, display name, script signature and, where the runner knows them, the arguments by name.
void List(Module& module) {
  int index = 0;
  for (const Registration& r : module.Registrations()) {
    const ScriptObjectRecord* script = r.record->script;
    const char* signature = script && script->methods ? script->methods[0].signature : nullptr;
    const std::string_view names = kevra_run::ArgumentNames(ShortName(r.record->name));
    std::string line = std::string(signature ? signature : "-");
    if (!names.empty()) {
      // Pads the signature to 18 characters so that the argument names line up: one of 10 gets 8
      // spaces, and a longer one pushes its names to the right.
      line.resize(std::max<size_t>(line.size(), 18), ' ');
      line += "  " + std::string(script->methods[0].name) + "(" + std::string(names) + ")";
    }
    std::printf("%2d  %-36s %s\n", index++, r.record->name, line.c_str());
  }
}

// A filter of the chain and the text its script call was given (a range file), if any.
struct ChainFilter {
  // Held by pointer so that the instance keeps its address when the vector of chain filters grows
  // or moves its elements. Run hands these addresses to the Chain.
  std::unique_ptr<Instance> instance;
  std::string text;
};

// The filter keeps every text it was given whole, and can write it back.
void CheckTextsKept(Instance& instance, const std::vector<ScriptValue>& given) {
  const std::string name = instance.Record()->name;
  const char* method = instance.Record()->script->methods[0].name;
  std::vector<ScriptValue> back;
  try {
    back = ParseScriptCall(instance.ScriptCall(), method, instance.ScriptSignature());
  } catch (const ScriptTextError&) {
    return;  // a filter whose call does not read back (one not built yet) keeps nothing to compare
  }
  if (back.size() != given.size()) return;
  for (size_t i = 0; i < given.size(); ++i) {
    const std::string* text = std::get_if<std::string>(&given[i]);
    const std::string* kept = std::get_if<std::string>(&back[i]);
    if (text == nullptr || kept == nullptr || *kept == *text) continue;
    throw Failure(name + ": " + ArgumentLabel(i + 1, method, kevra_run::ArgumentNames(ShortName(name))) +
                  " is a text of " +
                  std::to_string(text->size()) + " characters; the filter keeps only the first " +
                  std::to_string(kept->size()));
  }
}

// Edits between two names, letters compared without their case.
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The filter name, short or whole, nearest to one that names none (a name
// that begins with it nearer than any other but the same name in other case);
// empty where every name is farther than half the given one.
std::string NearestFilterName(Module& module, std::string_view given) {
  std::string nearest;
  size_t best = std::max<size_t>(2, given.size() / 2) + 1;
  for (const Registration& r : module.Registrations()) {
    for (const std::string& name : {ShortName(r.record->name), std::string(r.record->name)}) {
      const bool prefix = name.size() > given.size() && Distance(given, name.substr(0, given.size())) == 0;
      const size_t d = prefix ? 1 : Distance(given, name);
      if (d < best) best = d, nearest = name;
    }
  }
  return nearest;
}

ChainFilter MakeFilter(Module& module, const FilterSpec& spec, ColorInfoProvider* colour) {
  const FilterDefinitionRecord* record = module.Find(spec.name);
  if (record == nullptr) {
    const std::string nearest = NearestFilterName(module, spec.name);
    throw Failure("unknown filter '" + spec.name + "'" + (nearest.empty() ? "" : ": did you mean '" + nearest + "'?") +
                  " (the names are case-sensitive; kevra-run --list shows them)");
  }
  ChainFilter f{std::make_unique<Instance>(module, record), {}};
  Instance& instance = *f.instance;
  if (instance.InitResult() != 0) throw Failure(std::string(record->name) + ": Init failed");
  if (colour != nullptr && record->extension != nullptr) instance.ActivateFilterMod(colour);
  if (!spec.config) return f;
  const char* signature = instance.ScriptSignature();
  if (signature == nullptr) throw Failure(std::string(record->name) + " has no script method: -c cannot configure it");
  const char* method = record->script->methods[0].name;
  try {
    const std::string_view names = kevra_run::ArgumentNames(ShortName(record->name));
    const std::vector<ScriptValue> values = ParseScriptCall(*spec.config, method, signature, names);
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string* text = std::get_if<std::string>(&values[i]);
      if (text == nullptr) continue;
      // The filter writes its call back with backslashes doubled and quotes as they are.
      if (text->find('"') != std::string::npos)
        throw Failure(std::string(record->name) + ": " + ArgumentLabel(i + 1, method, names) +
                      " holds a double quote, which the filter's script call cannot write back (rename the file)");
      f.text = *text;
    }
    instance.Script(values);
    CheckTextsKept(instance, values);
  } catch (const ScriptTextError& e) {
    throw Failure(std::string(record->name) + ": " + e.what());
  } catch (const HostError& e) {
    throw FilterError(record->name, e.what());
  }
  return f;
}

// The filter of the module that turns what a filter in the middle of the
// chain was offered into a format it takes; empty where none does.
std::string ConvertingFilter(const std::string& offered, const std::vector<std::string>& takes) {
  const auto has = [&takes](std::string_view name) { return std::find(takes.begin(), takes.end(), name) != takes.end(); };
  const bool planar = offered.rfind("yuv", 0) == 0 && offered.back() == 'p';  // 8-bit: RGBConvert gives bgra
  const bool is420 = offered == "yuv420p" || offered == "yuvj420p";
  std::vector<std::string> ways;
  if (is420 && (has("yuyv422") || has("uyvy422")))
    ways.push_back("AutoYUY2 before it turns 4:2:0 into yuyv422 (output format 0) or uyvy422 (1)");
  else if (is420 && has("yuv422p"))
    ways.push_back("AutoYUY2 before it turns 4:2:0 into yuv422p");
  if ((offered == "yuyv422" || offered == "uyvy422") && has("yuv422p"))
    ways.push_back("AutoYUY2 with output format 2 gives yuv422p in place of " + offered);
  if (planar && has("bgra")) ways.push_back("RGBConvert before it turns " + offered + " into bgra");
  if (offered == "bgra" && (has("yuv444p") || has("yuv422p") || has("yuv420p")))
    ways.push_back("RGBConvert before it turns bgra into planar YCbCr");
  std::string text;
  for (const std::string& way : ways) text += (text.empty() ? "" : "; or ") + way;
  return text;
}

// A refusal in the names --raw takes, with the Y4M colour spaces that carry them.
std::string RefusalMessage(const FormatRefused& refused, const ClipFormat& input, const ColourChoice& choice,
                           int32_t hostVersion, bool first) {
  if (refused.accepted.empty() && hostVersion < kFiltersNeedVersion)
    return refused.filter + " takes no pixel format at host interface version " + std::to_string(hostVersion) +
           ": the filters need --host-version " + std::to_string(kFiltersNeedVersion) + " or later";
  const ClipFormat offered{refused.format, refused.format == input.code ? input.depth : CodeDepth(refused.format)};
  std::string text = refused.filter + " does not take " +
                     RawFormatName(offered).value_or(FormatName(refused.format)) +
                     (IsInterlacedCode(refused.format) ? " (interlaced)" : "");
  const FormatNames names = NamesOf(refused.accepted, choice);
  const auto join = [](const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& n : list) joined += (joined.empty() ? "" : ", ") + n;
    return joined;
  };
  if (names.raw.empty()) {
    if (refused.accepted.empty()) return text + "; it takes none of the formats this host knows";
    std::vector<std::string> codes;
    for (const int32_t code : refused.accepted) codes.push_back(FormatName(code));
    return text + "; it takes only formats that the runner cannot read: " + join(codes);
  }
  text += "; it takes " + join(names.raw);
  // Past the first filter the chain made what it was offered: a filter converts, not --raw.
  const std::string converter = first ? std::string() : ConvertingFilter(RawFormatName(offered).value_or(""), names.raw);
  if (!converter.empty()) text += " (" + converter + ")";
  if (names.y4m.empty()) return text + (first ? ", which no Y4M colour space carries (give raw video with --raw)" : "");
  return text + "; in Y4M: " + join(names.y4m);
}

// The interface version a filter needs as it is configured.
int32_t VersionNeeded(Instance& instance) {
  const std::string name = ShortName(instance.Record()->name);
  if (std::find(std::begin(kNeedFrameRequests), std::end(kNeedFrameRequests), name) != std::end(kNeedFrameRequests))
    return kFrameRequestsVersion;
  if (name == "Deinterlace") {
    try {
      const std::vector<ScriptValue> values =
          ParseScriptCall(instance.ScriptCall(), instance.Record()->script->methods[0].name, instance.ScriptSignature());
      const int32_t mode = std::get<int32_t>(values.at(0));
      if (mode == 5 || mode == 6) return kFrameRequestsVersion;
    } catch (const ScriptTextError&) {
      // A call that does not read back says nothing of the mode.
    }
  }
  return kFiltersNeedVersion;
}

// A filter that refused to start at a version below the one it needs (the
// message names the filter, not which of its instances): the runner adds a
// line naming that version.
void NamingVersionNeeded(const FilterError& e, const std::vector<ChainFilter>& chain, int32_t hostVersion) {
  int32_t needed = 0;
  for (const ChainFilter& f : chain)
    if (f.instance->Record()->name == e.filter) needed = std::max(needed, VersionNeeded(*f.instance));
  if (hostVersion < needed)
    throw Failure(std::string(e.what()) + "\nkevra-run: " + e.filter + " needs --host-version " +
                  std::to_string(needed) + " or later");
}

// A range file's line messages do not say which file: the runner adds it.
FilterError NamingRangeFile(const FilterError& e, const std::vector<ChainFilter>& chain) {
  for (const ChainFilter& f : chain) {
    if (f.instance->Record()->name != e.filter || f.text.empty()) continue;
    // The file name is added only to a message that mentions a line and does not already hold the
    // path; otherwise the error goes back as it came.
    if (e.message.find(" line") == std::string::npos || e.message.find(f.text) != std::string::npos) break;
    return FilterError(e.filter, e.message + " (range file " + f.text + ")");
  }
  return e;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A file named for Y4M gets Y4M, and one named for a container the runner
// does not write is refused, both before anything is written; the message says
// what writes what the name promises.
void CheckOutputName(const std::string& output, bool y4mOut, bool rawOutGiven, const ClipFormat& format,
                     const FrameLayout& layout, uint32_t rateNumerator, uint32_t rateDenominator) {
  if (output == "-") return;
  const std::filesystem::path path(output);
  const std::string extension = Lowered(path.extension().string());
  const std::string pixFmt = RawFormatName(format).value_or(FormatName(format.code));
  const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height);
  const std::string rate = std::to_string(rateNumerator) + "/" + std::to_string(rateDenominator);
  const std::string ffmpegIn =
      y4mOut ? "ffmpeg -i -" : "ffmpeg -f rawvideo -pix_fmt " + pixFmt + " -s " + size + " -r " + rate + " -i -";
  constexpr const char* kContainers[] = {".mp4", ".mkv", ".avi", ".mov"};
  if (std::find(std::begin(kContainers), std::end(kContainers), extension) != std::end(kContainers)) {
    throw Failure(output + ": kevra-run writes only " + (y4mOut ? "Y4M" : "raw video") + ", no " +
                  extension.substr(1) + " container; write to standard output and let ffmpeg encode it: -o - | " +
                  ffmpegIn + " " + output);
  }
  if (extension != ".y4m" || y4mOut) return;
  const std::string rawName = (path.parent_path() / path.stem()).string() + "." + pixFmt;
  if (rawOutGiven)
    throw Failure(output + ": --raw-out writes raw " + pixFmt + " without a Y4M header, which a name ending in .y4m "
                  "does not hold; leave out --raw-out for Y4M, or name the file for raw video (" + rawName + ")");
  std::string convert = "convert it first";
  if (pixFmt.rfind("bgra", 0) == 0) convert = "end the chain with RGBConvert (planar YCbCr)";
  if (pixFmt == "yuyv422" || pixFmt == "uyvy422") convert = "give AutoYUY2 output format 2 (planar 4:2:2)";
  throw Failure(output + ": the chain gives " + pixFmt + ", which no Y4M colour space carries, so the output "
                "would be raw video without a Y4M header; for Y4M " + convert + "; for raw video name the file "
                "otherwise (" + rawName + "); or pipe into ffmpeg: -o - | " + ffmpegIn + " out.mp4");
}

// An input the runner cannot read as given gets the command that reads it.
std::unique_ptr<InputClip> OpenInput(const Settings& s, bool bt709, std::optional<bool> range) {
  const std::string name = s.input == "-" ? "the standard input" : s.input;
  try {
    if (s.raw.empty()) return InputClip::OpenY4m(s.input, bt709, range);
    return InputClip::OpenRaw(s.input, ParseRawSpec(s.raw, ColourChoice{bt709, range.value_or(false)}));
  } catch (const InputMismatch& e) {
    if (e.kind == InputMismatch::Kind::Empty) throw Failure(name + " is empty: there is no frame to run");
    if (e.kind == InputMismatch::Kind::Y4mAsRaw)
      throw Failure(name + " is a Y4M stream (it begins with YUV4MPEG2), which --raw would read as raw video: "
                    "leave out --raw, the stream's header gives the size and format");
    const std::string source = s.input == "-" ? "in.mp4" : s.input;
    throw Failure(name + " is not a Y4M stream (no YUV4MPEG2 signature); kevra-run reads only Y4M and raw video: "
                  "let ffmpeg decode it, ffmpeg -i " + source + " -f yuv4mpegpipe - | kevra-run -i - ... (raw video "
                  "takes --raw WxH:FORMAT)");
  }
}

int Run(const Settings& s) {
  HostOptions options;
  options.cpuFeatures = CpuFeaturesForLevel(s.cpu);
  options.version = s.hostVersion;
  options.filterMod = s.filterMod;
  auto module = Module::Load(ModulePath(s.module), options);
  if (s.list) {
    List(*module);
    return 0;
  }

  ColorInfoProvider colour;
  std::vector<ChainFilter> chain;
  for (const FilterSpec& spec : s.filters) chain.push_back(MakeFilter(*module, spec, s.filterMod ? &colour : nullptr));
  if (s.describe && chain.empty())
    throw Failure("--describe prints the settings of the filters given with -f, and none is given (kevra-run --list "
                  "shows them)");
  if (s.describe) {
    FILE* out = s.output == "-" ? stderr : stdout;
    for (ChainFilter& f : chain) {
      std::fprintf(out, "%s\n  settings:%s\n  script: %s\n", f.instance->Record()->name,
                   ForTerminal(f.instance->Describe()).c_str(), f.instance->ScriptCall().c_str());
    }
    std::fflush(out);
  }
  if (s.input.empty() && s.output.empty() && s.describe) return 0;
  if (s.input.empty() || s.output.empty()) throw Failure("-i IN and -o OUT are required (see --help)");
  if (SameFile(s.input, s.output)) throw Failure("the output " + s.output + " is the input file");

  const bool bt709 = s.matrix == "709";
  std::optional<bool> range;
  if (!s.range.empty()) range = s.range == "full";
  std::unique_ptr<InputClip> input = OpenInput(s, bt709, range);
  const ClipFormat inFormat = input->Format();
  {
    const uint32_t max = (1u << inFormat.depth) - 1;
    colour.defaults = FrameColorInfo{{max, max, max, max}, bt709 ? 2 : 1, input->FullRange() ? 2 : 1};
  }

  std::vector<Instance*> filters;
  for (ChainFilter& f : chain) filters.push_back(f.instance.get());
  ReadAhead reader(*input);
  Chain run(filters, reader, s.filterMod ? &colour : nullptr);
  if (!s.quiet) run.notice = [](const std::string& text) { std::fprintf(stderr, "kevra-run: %s\n", text.c_str()); };
  try {
    run.Negotiate();
  } catch (const FormatRefused& e) {
    const bool first = !chain.empty() && e.filter == chain.front().instance->Record()->name;
    throw Failure(RefusalMessage(e, inFormat, ColourChoice{bt709, input->FullRange()}, s.hostVersion, first));
  }
  const FrameLayout outLayout = run.Layout();
  const uint32_t rateNumerator = run.RateNumerator(), rateDenominator = run.RateDenominator();

  // A code of the input's container keeps the significant bits the input had
  // (4:2:0 of 10 bits up-sampled to 4:2:2 is still 10 bits in 16).
  const ClipFormat outFormat{outLayout.format, CodeDepth(outLayout.format) == CodeDepth(inFormat.code)
                                                   ? inFormat.depth
                                                   : CodeDepth(outLayout.format)};
  const std::optional<std::string> y4mColour = Y4mColour(outFormat);
  const bool y4mOut = y4mColour.has_value() && !s.rawOut;
  CheckOutputName(s.output, y4mOut, s.rawOut, outFormat, outLayout, rateNumerator, rateDenominator);

  OutputFile output(s.output);
  if (output.InPlace() && !s.quiet)
    std::fprintf(stderr,
                 "kevra-run: writing %s in place (no temporary file can replace it): a failed run leaves it "
                 "partly overwritten\n",
                 s.output.c_str());
  Progress progress(s.quiet, run.Count());
  // The empty chain hands the stream on as it came, header and frame lines included.
  const bool asRead = chain.empty() && input->IsY4m() == y4mOut;
  std::string header;
  if (asRead) {
    header = input->HeaderLine();
  } else if (y4mOut) {
    std::string tag = *y4mColour;
    // The input's own tag where the layout stays (it may name a chroma siting).
    if (input->IsY4m() && Y4mColour(inFormat) == y4mColour) tag = input->Header().colour;
    // The range tag follows the destination code: set when it is full, replaced when the input had one.
    std::optional<bool> fullRange = CodeRange(outFormat.code);
    if (fullRange && !*fullRange && !(input->IsY4m() && input->Header().fullRange)) fullRange.reset();
    // Interlaced input came in the interlaced codes: the chain's codes tell whether it still is,
    // and a filter that builds its own field order says which.
    char interlacing = 0;
    if (run.TopFieldFirst())
      interlacing = 't';
    else if (input->IsY4m() && IsInterlacedCode(inFormat.code))
      interlacing = run.Interlaced() ? input->Header().interlacing : 'p';
    header = WriteY4mHeader(input->IsY4m() ? input->Header() : Y4mHeader{}, outLayout.width, outLayout.height,
                            rateNumerator, rateDenominator, tag, fullRange, interlacing);
  }
  const FrameWriter::Lines lines =
      !y4mOut ? FrameWriter::Lines::None : asRead ? FrameWriter::Lines::AsRead : FrameWriter::Lines::Plain;

  try {
    run.Start();
  } catch (const FilterError& e) {
    NamingVersionNeeded(e, chain, s.hostVersion);
    throw NamingRangeFile(e, chain);
  }
  if (!y4mOut && !s.quiet)
    std::fprintf(stderr, "kevra-run: writing raw video %dx%d %s at %u/%u\n", outLayout.width, outLayout.height,
                 RawFormatName(outFormat).value_or(FormatName(outFormat.code)).c_str(), rateNumerator,
                 rateDenominator);
  int64_t done = 0;
  try {
    FrameWriter writer(output, header, lines);
    while (FrameRef frame = run.Next()) {
      writer.Push(std::move(frame));
      progress.Update(++done);
    }
    writer.Finish();
  } catch (...) {
    run.Abandon();
    throw;
  }
  run.End();
  output.Commit();
  progress.Finish(done);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // for the terminal's character set alone
  std::signal(SIGPIPE, SIG_IGN);
  RemoveOutputOnSignals();
  Settings s;
  CLI::App app{"Runs YUV4MPEG2 or raw video through a chain of the kevra filters.", "kevra-run"};
  app.set_version_flag("--version", "kevra-run " KEVRA_VERSION);
  app.footer(
      "Example, a clip decoded by ffmpeg, deinterlaced and encoded again:\n"
      "  ffmpeg -v error -i in.mp4 -f yuv4mpegpipe - |\n"
      "    kevra-run -i - -o - -f Deinterlace -c 'Config(2, 0, 1, \"\")' |\n"
      "    ffmpeg -v error -y -i - out.mp4\n\n"
      "Exit status:\n"
      "  0        the run succeeded (also --list, --describe without a clip, --help, --version)\n"
      "  1        any failure: options, input, configuration, format, a filter's message, output\n"
      "  128 + N  ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP)\n\n"
      "The formats and every filter's arguments are in the README: share/doc/kevra/README.md under the\n"
      "install prefix, README.md in the source tree.");
  app.add_flag("--list", s.list, "List the filters: index, name, script signature");
  app.add_option("-i,--input", s.input, "Input file, - for standard input");
  app.add_option("-o,--output", s.output, "Output file, - for standard output");
  std::vector<std::string> names, configs;
  CLI::Option* filterOption =
      app.add_option("-f,--filter", names, "Filter by display name or its part before \" v\"; repeat for a chain")
          ->allow_extra_args(false);
  CLI::Option* configOption =
      app.add_option("-c,--config", configs, "Script call for the filter before it, e.g. 'Config(4, 0, 1, \"\")'")
          ->allow_extra_args(false);
  app.add_option("--module", s.module, "Path of kevra.vdf (default: beside this program)");
  app.add_option("--cpu", s.cpu, "Instruction sets the filters may use: plain, isse, sse2, sse41, avx, avx2, native");
  app.add_option("--host-version", s.hostVersion, "Host interface version to register at (default 20)");
  app.add_flag("--filtermod", s.filterMod, "Register through the FilterMod export and give colour information");
  app.add_flag("--describe", s.describe, "Print each filter's settings text and script call");
  app.add_flag("-q,--quiet", s.quiet, "No progress line");
  app.add_option("--raw", s.raw, "Raw video input WxH:FORMAT[:RATE] with an ffmpeg pix_fmt name");
  app.add_flag("--raw-out", s.rawOut, "Write raw video even where Y4M could carry the format");
  app.add_option("--matrix", s.matrix, "Colour matrix of YUV input: 601 or 709")->check(CLI::IsMember({"601", "709"}));
  app.add_option("--range", s.range, "Sample range of YUV input: limited or full (default: the stream's tag, else limited)")
      ->check(CLI::IsMember({"limited", "full"}));
  try {
    app.parse(argc, argv);
    // Pair each -c with the -f before it.
    size_t f = 0, c = 0;
    for (const CLI::Option* option : app.parse_order()) {
      if (option == filterOption) {
        s.filters.push_back({names[f++], std::nullopt});
      } else if (option == configOption) {
        if (s.filters.empty()) throw CLI::ValidationError("-c", "a -c must follow the -f it configures");
        if (s.filters.back().config)
          throw CLI::ValidationError("-c", "one -c per -f (" + s.filters.back().name + " has two)");
        s.filters.back().config = configs[c++];
      }
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    // Like every other failure: the runner's prefix, and exit status 1.
    std::fprintf(stderr, "kevra-run: %s (see --help)\n", e.what());
    return 1;
  }
  try {
    return Run(s);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kevra-run: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kevra-run: %s\n", e.what());
    return 1;
  }
}
