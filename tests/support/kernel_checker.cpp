#include "kernel_checker.h"

#include <cstring>
#include <sstream>

#include "khost/host.h"

namespace kcheck {
namespace {

struct Case {
  const char* name;
  CaseBody body;
};

std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}

}  // namespace

Registrar::Registrar(const char* name, CaseBody body) { Cases().push_back({name, body}); }

std::vector<LevelInfo> AvailableLevels() {
  std::vector<LevelInfo> levels;
  const struct {
    const char* name;
    CpuLevel level;
    const char* host;
  } all[] = {{"plain", CpuLevel::Plain, "plain"},
             {"sse2", CpuLevel::Sse2, "sse2"},
             {"sse41", CpuLevel::Sse41, "sse41"},
             {"avx", CpuLevel::Avx, "avx"},
             {"avx2", CpuLevel::Avx2, "avx2"}};
  for (const auto& l : all) {
    const uint32_t flags = khost::CpuFeaturesForLevel(l.host);
    const CpuCaps caps = CpuCaps::FromFlags(flags, true);
    if (caps.Best() != l.level) continue;  // this processor lacks the level
    levels.push_back({l.name, l.level, flags});
  }
  return levels;
}

void Rng::Fill(uint8_t* p, size_t n, uint32_t maxValue) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(Next() % (maxValue + 1));
}

void Rng::Fill16(uint16_t* p, size_t n, uint32_t maxValue) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(Next() % (maxValue + 1));
}

Plane::Plane(Context& ctx, int32_t rowBytes, int32_t rows, bool randomFill, int32_t extraPitch)
    : rowBytes_(rowBytes), rows_(rows) {
  const int64_t pitch = ((rowBytes + 63) & ~63) + extraPitch;
  const size_t body = static_cast<size_t>(pitch) * static_cast<size_t>(rows);
  bytes_.resize(body + 2 * kGuard + 64);
  // 64-byte aligned body inside the vector.
  const uintptr_t base = reinterpret_cast<uintptr_t>(bytes_.data()) + kGuard;
  const size_t shift = (64 - base % 64) % 64;
  bodyBegin_ = kGuard + shift;
  bodyEnd_ = bodyBegin_ + body;
  std::memset(bytes_.data(), 0xA5, bytes_.size());
  uint8_t* first = bytes_.data() + bodyBegin_;
  if (randomFill) ctx.Random().Fill(first, body);
  if (ctx.BottomUp()) {
    pitch_ = -pitch;
    row0_ = first + pitch * (rows - 1);
  } else {
    pitch_ = pitch;
    row0_ = first;
  }
}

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

Context::Context(const LevelInfo& level, uint64_t seed, bool bottomUp)
    : level_(level), seed_(seed), bottomUp_(bottomUp), rng_(seed) {}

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

void Context::ExpectUntouched(const Plane& input, const std::vector<uint8_t>& before, const std::string& what) {
  EXPECT_TRUE(input.Snapshot() == before) << Describe(what) << ": the kernel wrote its input";
}

namespace {

TEST(KernelChecker, EveryCaseAtEveryLevel) {
  const uint64_t seed = 0xC0FFEEull;
  for (const Case& c : Cases()) {
    for (const LevelInfo& level : AvailableLevels()) {
      for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " at " + level.name + (bottomUp ? " bottom-up" : ""));
        Context ctx(level, seed, bottomUp);
        c.body(ctx);
      }
    }
  }
}

}  // namespace
}  // namespace kcheck
