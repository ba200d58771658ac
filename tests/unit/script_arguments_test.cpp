// Each filter's argument table against the signature its Config method must
// have and the names the runner gives the same arguments; and the table
// machinery on a packed record of every kind of row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "filters/colour/autoyuy2/autoyuy2_filter.h"
#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"
#include "filters/colour/rgbconvert/rgbconvert_filter.h"
#include "filters/colour/sathue/sathue_filter.h"
#include "filters/interlace/crossconversion/crossconversion_filter.h"
#include "filters/interlace/deinterlace/deinterlace_filter.h"
#include "filters/interlace/fieldshift/fieldshift_filter.h"
#include "filters/interlace/removeframes/removeframes_filter.h"
#include "filters/ivtc/ivtc/ivtc_filter.h"
#include "filters/ivtc/ivtcmanual/ivtcmanual_filter.h"
#include "filters/spatial/addborder/addborder_filter.h"
#include "filters/spatial/chromashift/chromashift_filter.h"
#include "filters/spatial/median/median_filter.h"
#include "filters/spatial/widescreen/widescreen_filter.h"
#include "frame/script_arguments.h"
#include "host/cli/filter_arguments.h"

namespace {

struct Table {
  std::string filter;  // the runner's short name
  std::string built;   // the signature the table gives
  std::vector<std::string> names;
};

template <class F>
Table TableOf(const char* filter) {
  Table t{filter, scriptargs::kSignature<F::kScriptArguments>.data(), {}};
  for (const auto& a : F::kScriptArguments) t.names.emplace_back(a.name);
  return t;
}

struct Expected {
  Table table;
  const char* signature;
};

const std::vector<Expected>& Filters() {
  static const std::vector<Expected> filters = {
      {TableOf<deint::DeinterlaceFilter>("Deinterlace"), "0iiis"},
      {TableOf<sathue::SatHueBrightContrFilter>("Sat/Hue/Bright/Contr"), "0iiiiiiiiii"},
      {TableOf<ivtc::IVTCFilter>("IVTC"), "0iiiiiiiiiiiiiiiis"},
      {TableOf<ivtcmanual::IVTCManualFilter>("IVTC Manual"), "0iis"},
      {TableOf<fieldshift::FieldShiftFilter>("FieldShift"), "0iis"},
      {TableOf<median::MedianFilter>("Median"), "0iiiiiiiiiiiii"},
      {TableOf<widescreen::WideScreenFilter>("WideSreen"), "0ii"},
      {TableOf<autoyuy2::AutoYUY2Filter>("AutoYUY2"), "0iiii"},
      {TableOf<cshift::ChromaShiftFilter>("ChromaShift"), "0iiiiiiiiiiii"},
      {TableOf<border::AddBorderFilter>("AddBorder"), "0iiiiiii"},
      {TableOf<removeframes::RemoveFramesFilter>("RemoveFrames"), "0iii"},
      {TableOf<rgbconv::RGBConvertFilter>("RGBConvert"), "0iiiii"},
      {TableOf<csc::ColorSpaceConvertFilter>("ColorSpaceConvert"), "0iiiii"},
      {TableOf<ccc::CrossConversionCorrectionFilter>("Cross-Conversion Correction"), "0i"},
  };
  return filters;
}

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const size_t comma = list.find(", ");
    names.emplace_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
  return names;
}

TEST(ScriptArgumentTables, GiveEachFilterItsSignature) {
  for (const Expected& e : Filters()) {
    SCOPED_TRACE(e.table.filter);
    EXPECT_EQ(e.signature, e.table.built);
  }
}

// The runner reads the module only through its exports: its names are its
// own copy, held here to the tables row by row.
TEST(ScriptArgumentTables, MatchTheRunnersNames) {
  for (const Expected& e : Filters()) {
    SCOPED_TRACE(e.table.filter);
    EXPECT_EQ(e.table.names, Split(kevra_run::ArgumentNames(e.table.filter)));
  }
  EXPECT_EQ(Filters().size(), std::size(kevra_run::kFilterArguments));
}

#pragma pack(push, 1)
struct Packed {
  uint8_t code = 0;
  int32_t wide[2] = {};  // unaligned
  int16_t level = 0;     // unaligned
  uint8_t on = 0;
  uint8_t low = 0, high = 0;
  char path[1024] = {};
};
#pragma pack(pop)

constexpr scriptargs::Argument<Packed> kPackedArguments[] = {
    scriptargs::Checked<&Packed::code>("code",
                                       [](Packed& p, int32_t v) {
                                         if (static_cast<uint8_t>(v) < 4) p.code = static_cast<uint8_t>(v);
                                       }),
    scriptargs::Integer<&Packed::wide, 1>("wide").After(" , "),
    scriptargs::Integer<&Packed::level>("level").After(","),
    scriptargs::Switch<&Packed::on>("on"),
    scriptargs::Computed<Packed>(
        "pair", [](const Packed& p) { return p.low + 2 * p.high; },
        [](Packed& p, int32_t v) {
          p.low = v & 1;
          p.high = (v >> 1) & 1;
        }),
    scriptargs::Text<&Packed::path>("path", 6),
};

TEST(ScriptArgumentTables, WriteEachKindOfRow) {
  Packed p;
  p.code = 3;
  p.wide[0] = 99;
  p.wide[1] = -70000;
  p.level = -300;
  p.on = 2;  // a stored byte is written as it is
  p.low = 1;
  p.high = 1;
  std::strcpy(p.path, "a\\b\\cdef");
  EXPECT_EQ("Config(3 , -70000,-300, 2, 3, \"a\\\\b\\\\\")", scriptargs::CallText(kPackedArguments, p));
  EXPECT_STREQ("0iiiiis", scriptargs::kSignature<kPackedArguments>.data());
}

TEST(ScriptArgumentTables, StoreOnlyThePassedArgumentsEachByItsRow) {
  const char* text = "C:\\x";
  ScriptArgument args[6]{};
  const int32_t values[] = {260, 123456, 70000, -5, 6};  // 70000 keeps its low 16 bits
  for (int i = 0; i < 5; ++i) args[i].value.i = values[i];
  args[5].value.s = &text;

  // The record's fields are read by value: none is aligned for its type.
  Packed p;
  p.wide[0] = 11;
  scriptargs::StoreArguments(kPackedArguments, ScriptArguments(args, 6, "0iiiiis"), p);
  EXPECT_EQ(0, +p.code);  // 260 is code 4 in its low byte: no such code
  EXPECT_EQ(11, +p.wide[0]);
  EXPECT_EQ(123456, +p.wide[1]);
  EXPECT_EQ(static_cast<int16_t>(70000), +p.level);
  EXPECT_EQ(1, +p.on);
  EXPECT_EQ(0, +p.low);
  EXPECT_EQ(1, +p.high);
  EXPECT_STREQ("C:\\x", p.path);

  // Two arguments passed: the rest keep their settings.
  Packed q;
  q.on = 1;
  args[0].value.i = 2;
  args[1].value.i = 0;
  scriptargs::StoreArguments(kPackedArguments, ScriptArguments(args, 2, "0iiiiis"), q);
  EXPECT_EQ(2, +q.code);
  EXPECT_EQ(0, +q.wide[1]);
  EXPECT_EQ(1, +q.on);
  EXPECT_STREQ("", q.path);
}

}  // namespace
