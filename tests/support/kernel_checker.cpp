/*
 * Runs each registered kernel body as a parameterised GoogleTest case, once per available CPU
 * level and, within a case, in both row orders. Registrar objects add to a shared list, which the
 * suite reads when GoogleTest expands its parameters. A body gets a Context that carries level,
 * row order and a generator started from the seed; planes and fenced rows draw their fill from it,
 * so a failure can be repeated from the seed. Writes outside a plane show as changed filler bytes,
 * while accesses past a fenced block stop the process, and the signal handler names the running
 * case.
 */
#include "kernel_checker.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "khost/host.h"

namespace kcheck {
namespace {

struct Case {
  const char* name;
  CaseBody body;
};

// A function-local static is built on first call, so a Registrar constructed during static
// initialisation of another source finds a live vector whatever the initialisation order.
std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}

}  // namespace

Registrar::Registrar(const char* name, CaseBody body) { Cases().push_back({name, body}); }

Plane::Plane(Context& ctx, int32_t rowBytes, int32_t rows, bool randomFill, int32_t extraPitch)
    : rowBytes_(rowBytes), rows_(rows) {
  // The pitch is the row rounded up to 64 bytes plus the extra: 65 bytes give 128, 64 stay 64. An
  // extra that is no multiple of 64 takes later rows off the alignment of the first.
  const int64_t pitch = ((rowBytes + 63) & ~63) + extraPitch;
  const size_t body = static_cast<size_t>(pitch) * static_cast<size_t>(rows);
  // The spare 64 bytes absorb the alignment shift, which is at most 63, so the trailing guard
  // never gets shorter than kGuard.
  bytes_.resize(body + 2 * kGuard + 64);
  // 64-byte aligned body inside the vector.
  const uintptr_t base = reinterpret_cast<uintptr_t>(bytes_.data()) + kGuard;
  // An address 16 past a boundary shifts by 48; the outer modulo turns the 64 of an already
  // aligned address into 0.
  const size_t shift = (64 - base % 64) % 64;
  bodyBegin_ = kGuard + shift;
  bodyEnd_ = bodyBegin_ + body;
  // The whole buffer gets the guard value before the body is randomised, padding included; without
  // a random fill the body keeps 0xA5 too.
  std::memset(bytes_.data(), 0xA5, bytes_.size());
  uint8_t* first = bytes_.data() + bodyBegin_;
  if (randomFill) ctx.Random().Fill(first, body);
  if (ctx.BottomUp()) {
    pitch_ = -pitch;
    // Row 0 is then the last row in memory: with three rows at pitch 64 it starts 128 bytes into
    // the body.
    row0_ = first + pitch * (rows - 1);
  } else {
    pitch_ = pitch;
    row0_ = first;
  }
}

// Covers only the bytes before and after the body. A write into the padding between rows is left
// to Padding.
bool Plane::GuardsIntact() const {
  for (size_t i = 0; i < bodyBegin_; ++i)
    if (bytes_[i] != 0xA5) return false;
  for (size_t i = bodyEnd_; i < bytes_.size(); ++i)
    if (bytes_[i] != 0xA5) return false;
  return true;
}

bool Plane::SameRows(const Plane& other, std::string* where) const {
  for (int32_t y = 0; y < rows_; ++y) {
    const uint8_t* a = Row(y);
    const uint8_t* b = other.Row(y);
    for (int32_t x = 0; x < rowBytes_; ++x) {
      if (a[x] != b[x]) {
        if (where) {
          std::ostringstream s;
          s << "row " << y << " byte " << x << ": plain " << int(a[x]) << ", got " << int(b[x]);
          *where = s.str();
        }
        return false;
      }
    }
  }
  return true;
}

std::vector<uint8_t> Plane::Snapshot() const { return bytes_; }

// Adding the absolute pitch reaches the end of a row's own slot in either row order; 720 bytes at
// pitch 768 yield 48 padding bytes per row.
std::vector<uint8_t> Plane::Padding() const {
  std::vector<uint8_t> padding;
  const int64_t pitch = pitch_ < 0 ? -pitch_ : pitch_;
  for (int32_t y = 0; y < rows_; ++y) padding.insert(padding.end(), Row(y) + rowBytes_, Row(y) + pitch);
  return padding;
}

// Rows lie back to back, with the last byte in memory directly before an inaccessible page. With
// 4096-byte pages, 50 rows of 100 bytes take two pages, the fence starts at 8192 and the body at
// 3192. Only the end of the block is fenced: reading past an inner row lands in its neighbour. In
// bottom-up order the row at the fence is row 0.
FencedRows::FencedRows(Context& ctx, int32_t rowBytes, int32_t rows) : rowBytes_(rowBytes), rows_(rows) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t body = static_cast<size_t>(rowBytes) * static_cast<size_t>(rows);
  const size_t bodyPages = (body + page - 1) / page;
  mapBytes_ = (bodyPages + 1) * page;
  map_ = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map_ == MAP_FAILED) throw std::runtime_error("FencedRows: mmap failed");
  uint8_t* fence = static_cast<uint8_t*>(map_) + bodyPages * page;
  if (mprotect(fence, page, PROT_NONE) != 0) throw std::runtime_error("FencedRows: mprotect failed");
  uint8_t* first = fence - body;
  ctx.Random().Fill(first, body);
  if (ctx.BottomUp()) {
    pitch_ = -static_cast<int64_t>(rowBytes);
    row0_ = first + static_cast<size_t>(rowBytes) * static_cast<size_t>(rows - 1);
  } else {
    pitch_ = rowBytes;
    row0_ = first;
  }
}

FencedRows::~FencedRows() {
  if (map_ != nullptr && map_ != MAP_FAILED) munmap(map_, mapBytes_);
}

bool FencedRows::SameRows(const FencedRows& other, std::string* where) const {
  for (int32_t y = 0; y < rows_; ++y)
    for (int32_t x = 0; x < rowBytes_; ++x)
      if (Row(y)[x] != other.Row(y)[x]) {
        if (where) {
          std::ostringstream s;
          s << "row " << y << " byte " << x << ": plain " << int(Row(y)[x]) << ", got " << int(other.Row(y)[x]);
          *where = s.str();
        }
        return false;
      }
  return true;
}

Context::Context(const LevelInfo& level, uint64_t seed, bool bottomUp)
    : level_(level), seed_(seed), bottomUp_(bottomUp), rng_(seed) {}

// 16, 32 and 64 each come with both neighbours, so a loop stepping by such a block meets no
// remainder, a remainder of one, and one byte short of a full block.
std::vector<int32_t> Context::Widths() { return {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 719, 720, 1921}; }

std::string Context::Describe(const std::string& what) const {
  std::ostringstream s;
  s << what << " [level " << level_.name << ", seed " << seed_ << (bottomUp_ ? ", bottom-up" : "") << "]";
  return s.str();
}

void Context::ExpectSame(const Plane& want, const Plane& got, const std::string& what) {
  std::string where;
  EXPECT_TRUE(want.SameRows(got, &where)) << Describe(what) << ": " << where;
  EXPECT_TRUE(got.GuardsIntact()) << Describe(what) << ": wrote outside the padded rows";
}

// The tolerance is inclusive: with 1, 100 against 101 passes and 102 fails. The first sample
// beyond it ends the check, so one call reports one sample.
void Context::ExpectClose(const Plane& want, const Plane& got, int tolerance, bool sixteenBit,
                          const std::string& what) {
  const int step = sixteenBit ? 2 : 1;
  for (int32_t y = 0; y < want.Rows(); ++y) {
    for (int32_t x = 0; x + step <= want.RowBytes(); x += step) {
      int a, b;
      if (sixteenBit) {
        uint16_t va, vb;
        std::memcpy(&va, want.Row(y) + x, 2);
        std::memcpy(&vb, got.Row(y) + x, 2);
        a = va;
        b = vb;
      } else {
        a = want.Row(y)[x];
        b = got.Row(y)[x];
      }
      if (std::abs(a - b) > tolerance) {
        ADD_FAILURE() << Describe(what) << ": row " << y << " byte " << x << ": plain " << a << ", got " << b
                      << " (tolerance " << tolerance << ")";
        return;
      }
    }
  }
  EXPECT_TRUE(got.GuardsIntact()) << Describe(what) << ": wrote outside the padded rows";
}

// The snapshot must be taken before the kernel runs; it spans guards and padding as well as rows.
void Context::ExpectUntouched(const Plane& input, const std::vector<uint8_t>& before, const std::string& what) {
  EXPECT_TRUE(input.Snapshot() == before) << Describe(what) << ": the kernel wrote its input";
}

void Context::ExpectSame(const FencedRows& want, const FencedRows& got, const std::string& what) {
  std::string where;
  EXPECT_TRUE(want.SameRows(got, &where)) << Describe(what) << ": " << where;
}

void Context::ExpectPaddingUntouched(const Plane& plane, const std::vector<uint8_t>& before,
                                     const std::string& what) {
  EXPECT_TRUE(plane.Padding() == before) << Describe(what) << ": wrote past the row";
}

namespace {

// What runs, for the fault handler: a kernel that reaches a fence stops the
// process, and this says where.
char gRunning[256] = "";

// Only write and a bounded length scan run here, since streams and allocation are not allowed in a
// signal handler; the text is therefore formatted before the body starts.
void OnFault(int signal) {
  static const char kPrefix[] = "kernel checker: memory fault in ";
  static const char kSuffix[] = " (a kernel touched a byte past a fenced row)\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  n = write(STDERR_FILENO, gRunning, strnlen(gRunning, sizeof gRunning));
  n = write(STDERR_FILENO, kSuffix, sizeof kSuffix - 1);
  ::signal(signal, SIG_DFL);
  // With the default action restored, raising the signal again ends the process by that same
  // signal, so the caller still sees a crash.
  raise(signal);
}

constexpr uint64_t kDefaultSeed = 0xC0FFEEull;
constexpr char kSeedVariable[] = "KEVRA_CHECK_SEED";

// The seed of every case's rows: the variable's value (decimal, or hex after
// 0x) when it is set, else the default; nothing when it holds no number.
std::optional<uint64_t> Seed() {
  const char* text = std::getenv(kSeedVariable);
  if (text == nullptr || *text == '\0') return kDefaultSeed;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  // errno was cleared because strtoull sets it only on overflow. The end check rejects "12x" and
  // "abc"; the minus check is needed because strtoull would wrap "-1" to the largest value.
  if (errno != 0 || *end != '\0' || *text == '-') return std::nullopt;
  return value;
}

// One test per case and level, so that a filter on the test's name runs one kernel.
struct CaseAtLevel {
  Case c;
  LevelInfo level;
};

std::vector<CaseAtLevel> CasesAtLevels() {
  std::vector<CaseAtLevel> all;
  for (const Case& c : Cases())
    for (const LevelInfo& level : AvailableLevels()) all.push_back({c, level});
  return all;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const CaseAtLevel& run, std::ostream* os) { *os << run.c.name << " at " << run.level.name; }

class KernelChecker : public ::testing::TestWithParam<CaseAtLevel> {};

TEST_P(KernelChecker, AtLevel) {
  const CaseAtLevel& run = GetParam();
  const std::optional<uint64_t> seed = Seed();
  ASSERT_TRUE(seed.has_value()) << kSeedVariable << "=" << std::getenv(kSeedVariable) << " is not a whole number";
  ::signal(SIGSEGV, &OnFault);
  ::signal(SIGBUS, &OnFault);
  for (bool bottomUp : {false, true}) {
    std::ostringstream running;
    running << run.c.name << " at " << run.level.name << (bottomUp ? " bottom-up" : "") << ", seed " << *seed
            << " (" << kSeedVariable << "=" << *seed << " repeats it)";
    std::snprintf(gRunning, sizeof gRunning, "%s", running.str().c_str());
    SCOPED_TRACE(running.str());
    // A new Context per row order restarts the generator, so both orders begin from the same seed.
    Context ctx(run.level, *seed, bottomUp);
    run.c.body(ctx);
  }
  ::signal(SIGSEGV, SIG_DFL);
  ::signal(SIGBUS, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelChecker, ::testing::ValuesIn(CasesAtLevels()),
                         [](const ::testing::TestParamInfo<CaseAtLevel>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // requires unique names, which binds the names of cases and levels.
                           return std::string(info.param.c.name) + "_" + info.param.level.name;
                         });

}  // namespace
}  // namespace kcheck
