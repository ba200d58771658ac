// A model of IVTC's field blends, written from the rounding each level states:
// floating-point means rounded as the rule says, not the kernels' arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace ivtcmodel {

using Rows = std::vector<std::vector<uint8_t>>;

enum class Round { Down, Up };

inline uint8_t Average(int a, int b, Round r) {
  const double mean = (a + b) / 2.0;
  return static_cast<uint8_t>(r == Round::Up ? std::ceil(mean) : std::floor(mean));
}

// How a member rounds, and which bytes of every four it blends.
struct Rule {
  Round pair = Round::Down;  // bilinear rows
  Round ends = Round::Up;    // trilinear first and last rows
  bool nestedMiddle = false;  // avg(avg(above, below), centre), else (above + 2 centre + below) / 4 rounded
  unsigned blended = 0xF;
  bool zeroOthers = false;     // bytes not blended: 0 on bilinear rows, else the centre row's
  bool lastFromAbove = true;   // the centre row of the trilinear last row
};

// The rules of the members, by level.
inline constexpr Rule kPlain{};  // every byte alike
inline constexpr Rule kPlainRgb32Bilinear{Round::Down, Round::Up, false, 0x7, true, true};
inline constexpr Rule kPlainRgb32Trilinear{Round::Down, Round::Up, false, 0x7, false, true};
inline constexpr Rule kPlainYuyvLuma{Round::Down, Round::Up, false, 0x5, false, false};
inline constexpr Rule kPlainUyvyLuma{Round::Down, Round::Up, false, 0xA, false, false};
inline constexpr Rule kPlainCombTrilinear{Round::Down, Round::Down, false, 0x7, false, true};
inline constexpr Rule kMmx{Round::Down, Round::Down};
inline constexpr Rule kIsse{Round::Up, Round::Up};
inline constexpr Rule kVector{Round::Up, Round::Up, true};

inline uint8_t Middle(int u, int c, int d, const Rule& rule) {
  if (rule.nestedMiddle) return Average(Average(u, d, Round::Up), c, Round::Up);
  return static_cast<uint8_t>(std::floor((u + 2.0 * c + d) / 4.0 + 0.5));
}

// The output rows of the woven frame f by the rule.
inline Rows Blend(const Rows& f, bool trilinear, const Rule& rule) {
  const size_t rows = f.size(), bytes = f[0].size();
  Rows out(rows, std::vector<uint8_t>(bytes));
  for (size_t r = 0; r < rows; ++r)
    for (size_t x = 0; x < bytes; ++x) {
      const bool blended = ((rule.blended >> (x % 4)) & 1) != 0;
      uint8_t& o = out[r][x];
      if (!trilinear) {
        if (r + 1 == rows) o = out[r - 1][x];
        else if (blended) o = Average(f[r][x], f[r + 1][x], rule.pair);
        else o = rule.zeroOthers ? 0 : f[r][x];
      } else if (r == 0 || r + 1 == rows) {
        const size_t top = r == 0 ? 0 : rows - 2;
        if (blended) o = Average(f[top][x], f[top + 1][x], rule.ends);
        else o = r == 0 || rule.lastFromAbove ? f[top][x] : f[r][x];
      } else {
        o = blended ? Middle(f[r - 1][x], f[r][x], f[r + 1][x], rule) : f[r][x];
      }
    }
  return out;
}

}  // namespace ivtcmodel
