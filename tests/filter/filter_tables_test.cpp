// What every built filter shares, one row a filter: the codes it accepts and
// the flags it answers with its default settings, and that a Run after a
// refused Start leaves the destination as the host gave it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_rig.h"
#include "filters/ivtc/telecine_formats.h"
#include "frame/pixel_format.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;
using kevra_test::Rig;

struct Accepting {
  const char* filter;
  FormatSet formats;
  uint32_t flags;  // at a current host, default settings, no FilterMod
  FormatSet separate = {};  // codes that add SeparateOutput to the flags
};

std::vector<Accepting> AcceptingRows() {
  constexpr uint32_t kSeparate = NegotiationFlags::SeparateOutput, kExtended = NegotiationFlags::ExtendedFormats,
                     kAligned = NegotiationFlags::AlignedRows, kStateless = NegotiationFlags::StatelessTransform;
  return {
      // Mode 1 rebuilds a frame that runs in one band in place.
      {"Deinterlace", Formats::FieldFormats(), kExtended | kAligned | kStateless},
      {"FieldShift", Formats::FieldFormats8(), kSeparate | kExtended | kAligned},
      {"Cross-Conversion Correction",
       Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return f.family != FormatFamily::Rgb; }),
       kSeparate | kExtended | kAligned | kStateless},
      // A pass-through by number: also codes the table does not describe.
      {"RemoveFrames",
       FormatSet().AddSpan(5, 11).AddSpan(13, 17).AddSpan(21, 85).Add(PixelFormat::Accelerated1).Add(
           PixelFormat::Accelerated2),
       kExtended},
      {"Correct Frame Rate Blur", Formats::PackedFormats8(), kSeparate | kExtended | kAligned},
      // In place while deinterlacing is disabled and output filtering off.
      {"IVTC", ivtc::IvtcFormats(), kExtended | kAligned},
      {"InterlaceMotion", Formats::PackedFormats8(), kExtended | kAligned},
      // Without borders a pass-through by number, in place.
      {"AddBorder",
       FormatSet()
           .AddSpan(5, 11)
           .AddSpan(13, 17)
           .Add(22)
           .AddSpan(24, 66)
           .AddSpan(68, 78)
           .Add(PixelFormat::Accelerated1)
           .Add(PixelFormat::Accelerated2),
       kExtended | kStateless},
      {"ChromaShift",
       Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return f.family != FormatFamily::Grey; }),
       kExtended | kStateless},
      {"WideSreen", FormatSet().Add(PixelFormat::Rgb32), kExtended | kAligned | kStateless},
      {"IVTC Manual", Formats::FieldFormats8(), kExtended | kAligned},
      {"Sat/Hue/Bright/Contr", Formats::FieldFormats8(), kExtended | kAligned | kStateless},
      {"AutoYUY2", Formats::Planar420Formats(), kSeparate | kExtended | kAligned | kStateless},
      // 8-bit YUYV, UYVY, 4:4:4, 4:2:2 and 4:2:0 of both matrices and ranges; 4:2:0 to a separate frame.
      {"ColorSpaceConvert",
       FormatSet().AddSpan(10, 11).AddSpan(13, 15).Add(22).AddSpan(25, 28).AddSpan(31, 35).AddSpan(38, 42),
       kExtended | kAligned | kStateless, FormatSet().Add(15).Add(28).Add(35).Add(42)},
      {"RGBConvert",
       FormatSet().Add(8).Add(57).AddSpan(13, 15).AddSpan(26, 28).AddSpan(33, 35).AddSpan(40, 42).AddSpan(58, 60),
       kSeparate | kExtended | kAligned | kStateless},
      // Packed frames are split and merged back in place; planes go to a separate frame.
      {"Median", Formats::FieldFormats8(), kExtended | kAligned | kStateless,
       Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return !Formats::Packed(f); })},
  };
}

TEST(FilterTables, AcceptedCodesAndTheirFlags) {
  auto module = LoadModule();
  std::vector<int32_t> codes;
  for (int32_t code = -1; code < 100; ++code) codes.push_back(code);
  codes.insert(codes.end(), {PixelFormat::Accelerated1, PixelFormat::Accelerated2, 0x10003});
  for (const Accepting& row : AcceptingRows()) {
    SCOPED_TRACE(row.filter);
    khost::Instance instance(*module, module->Find(row.filter));
    for (const int32_t code : codes) {
      FrameLayout layout = khost::Image(64, 32, PixelFormat::Yuv420).Layout();
      layout.format = code;
      const uint32_t flags = row.flags | (row.separate.Contains(code) ? NegotiationFlags::SeparateOutput : 0);
      const uint32_t want = row.formats.Contains(code) ? flags : NegotiationFlags::Refuse;
      EXPECT_EQ(want, instance.Negotiate(layout, 25, 1, 10)) << "code " << code;
    }
  }
}

struct Refusal {
  const char* filter;
  std::vector<khost::ScriptValue> settings;
  int32_t version;
  int32_t format, width, height;
  const char* message;
};

const Refusal kRefusals[] = {
    {"Deinterlace", {}, 20, PixelFormat::Yuv420, 4, 4, "Size must be at least 8x8!"},
    {"FieldShift", {}, 20, PixelFormat::Yuv420, 16, 18, "Vertical size must be multiple of 4 for 4:2:0!"},
    {"Cross-Conversion Correction", {}, 20, PixelFormat::Yuv420, 64, 1078, "Vertical size must be 1080 !"},
    {"RemoveFrames", {0, 5, 5}, 20, PixelFormat::Yuv420, 16, 16, "Incorrect parameters!"},
    {"IVTC", {}, 20, PixelFormat::Yuv420, 16, 18, "Vertical size must be multiple of 4 for 4:2:0!"},
    {"IVTC", {1, 15, 3, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, std::string()}, 20, PixelFormat::Yuyv, 3, 8,
     "Size must be at least 4x8!"},
    {"Correct Frame Rate Blur", {}, 13, PixelFormat::Rgb32, 8, 2,
     "This virtualdub version doesn't support this filter!"},
    {"InterlaceMotion", {}, 11, PixelFormat::Yuyv, 8, 8, "This virtualdub version doesn't support this filter!"},
    {"ChromaShift", {}, 11, PixelFormat::Rgb32, 8, 8, "This virtualdub version doesn't support this filter!"},
    {"WideSreen", {3, 3}, 11, PixelFormat::Rgb32, 8, 8, "This virtualdub version doesn't support this filter!"},
    {"IVTC Manual", {}, 20, PixelFormat::Yuv420, 16, 16, "No file selected!"},
    {"Sat/Hue/Bright/Contr", {40, 0, 5, 5, 0, 0, 1, 1, 1, 0}, 11, PixelFormat::Yuv420, 16, 16,
     "This virtualdub version doesn't support this filter!"},
    {"AutoYUY2", {0, 2, 4, 1}, 20, PixelFormat::Yuv420, 720, 4, "Size must be at least 4x8!"},
    {"ColorSpaceConvert", {}, 11, PixelFormat::Yuv420, 16, 16,
     "This virtualdub version doesn't support this filter!"},
    {"RGBConvert", {}, 11, PixelFormat::Rgb32, 16, 16, "This virtualdub version doesn't support this filter!"},
    {"Median", {}, 11, PixelFormat::Yuv420, 64, 48, "This virtualdub version doesn't support this filter!"},
    {"Median", {}, 11, PixelFormat::Rgb32, 64, 48, "This virtualdub version doesn't support this filter!"},
};

// A separate destination keeps the host's fill; an in-place frame stays the source.
TEST(FilterTables, RunAfterARefusedStartWritesNothing) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.filter);
    Rig rig(r.filter, r.settings, {.version = r.version});
    rig.Add(kevra_test::SeededImage(r.width, r.height, r.format, 1))
        .Add(kevra_test::SeededImage(r.width, r.height, r.format, 2));
    rig.Negotiate();
    EXPECT_HOST_ERROR(rig.Start(), r.message);
    for (int64_t n : {0, 1}) {
      const khost::Image& out = rig.Run(n);
      if (rig.Instance().SeparateOutput()) {
        EXPECT_TRUE(kevra_test::AllRowsHold(out, kevra_test::kSentinel)) << "frame " << n;
      } else {
        EXPECT_EQ("", kevra_test::FirstDifferentRow(rig.Clip().At(static_cast<size_t>(n)), out)) << "frame " << n;
      }
    }
  }
  LoadModule();  // the host version back to the default for later tests
}

}  // namespace
