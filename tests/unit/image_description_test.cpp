/*
 * Builds small frame descriptions in memory and checks what a filter derives from them: plane
 * sizes, pitches, bit depth, colour matrix, sample limits and conversion coefficients. A fixture
 * links layout, planes, frame and activation to a minimal filter, and a stub provider can add
 * colour information that refines or overrides what the format code says. Most tests read the
 * source side that DescribeImages fills; others call the depth, matrix and range queries,
 * DescribeSampling or the format lookups directly. No pixels are read, so the frames carry no
 * image data.
 */
#include "frame/image_description.h"

#include <gtest/gtest.h>

#include "frame/filter_base.h"
#include "frame/pixel_format.h"

namespace {

// Smallest concrete filter, there so that the inherited describing methods can be called on an
// instance; the tests never negotiate a format.
class Describer final : public FilterImpl<Describer> {
 public:
  uint32_t NegotiateFormat() override { return NegotiationFlags::Refuse; }
};

// Answers every lookup with the same record, whatever planes are asked about. Editing info between
// two calls therefore changes what the next description sees.
class FixedProvider final : public FrameInfoProvider {
 public:
  FrameColorInfo* Lookup(const FramePlanes*) override { return &info; }
  FrameColorInfo info{{0, 0, 0, 0}, 0, 0};
};

// The constructor stores pointers to this object's own members, so a copied or moved Frames would
// still point into the old one. Keep it a named local and change layout in place; the filter sees
// the change on its next call.
struct Frames {
  Frames(int32_t w, int32_t h, int32_t format, int64_t pitch, int64_t pitch2 = 0) {
    // Both chroma planes share pitch2, and the last pitch repeats plane one's. Source and
    // destination below are the same frame, so one layout serves both sides.
    layout = FrameLayout{w, h, pitch, format, 0, pitch2, pitch2, pitch};
    frame.layout = &layout;
    frame.planes = &planes;
    activation.src = &frame;
    activation.dst = &frame;
    filter.activation_ = &activation;
  }
  ImageDescription Describe(bool negate = false) {
    ImageDescription d;
    filter.DescribeImages(d, negate);
    return d;
  }
  // Keeps the address of p, so the provider must outlive the calls made through the filter. Until
  // this runs, the fixture sets no filterModActivation_.
  void WithProvider(FixedProvider& p) {
    fm.provider = &p;
    filter.filterModActivation_ = &fm;
  }
  FrameLayout layout{};
  FramePlanes planes{};
  HostFrame frame{};
  HostActivation activation{};
  FilterModHostActivation fm{};
  Describer filter;
};

TEST(ImageDescription, PackedYuyvHasNoChromaPlanesAndBt601LimitedSampling) {
  // The second pitch of 999 is nonzero so that the zero chroma pitches expected below prove it is
  // dropped for a packed format. A row is 1920 * 2 = 3840 bytes and needs no rounding up.
  Frames f(1920, 1080, PixelFormat::Yuyv, 3840, 999);
  const ImageSide s = f.Describe().source;
  EXPECT_EQ(3840, s.rowBytes[kPlaneY]);
  EXPECT_EQ(3840, s.alignedRowBytes[kPlaneY]);
  EXPECT_EQ(0, s.pitch[kPlaneU]);
  EXPECT_EQ(0, s.pitch[kPlaneV]);
  EXPECT_EQ(0, s.rowBytes[kPlaneU]);
  EXPECT_DOUBLE_EQ(0.299, s.weights.kr);
  EXPECT_DOUBLE_EQ(0.114, s.weights.kb);
  EXPECT_EQ(16, s.yMin);
  EXPECT_EQ(235, s.yMax);
  EXPECT_EQ(16, s.cbMin);
  EXPECT_EQ(240, s.cbMax);
  EXPECT_EQ(240, s.crMax);
  EXPECT_DOUBLE_EQ(219.0 / 255.0, s.scaleY);
  EXPECT_DOUBLE_EQ(224.0 / 255.0, s.scaleCb);
  EXPECT_EQ(3840LL * 1080, s.planeSize[kPlaneY]);
}

struct GeometryCase {
  int32_t format, w, h;
  int32_t chromaW, chromaH, lumaRowBytes, chromaRowBytes;
};

// Subsampled sizes round up: 1919 wide gives 960 in 4:2:0, 1078 high gives 270 in 4:1:0, and 721
// wide gives 181 in 4:1:1. Widths count samples while rows count bytes, so the 16-bit case doubles
// them to 3838 and 1920.
TEST(ImageDescription, ChromaGeometryByFamily) {
  const GeometryCase cases[] = {
      {PixelFormat::Yuv420, 1919, 1081, 960, 541, 1919, 960},
      {PixelFormat::Yuv410, 1918, 1078, 480, 270, 1918, 480},
      {PixelFormat::Yuv422, 721, 5, 361, 5, 721, 361},
      {PixelFormat::Yuv411, 721, 5, 181, 5, 721, 181},
      {PixelFormat::Yuv444, 3, 3, 3, 3, 3, 3},
      {PixelFormat::Yuv420P16, 1919, 1081, 960, 541, 3838, 1920},
      {80, 7, 2, 7, 2, 7, 7},       // planar RGB, 8 bits
      {82, 7, 2, 7, 2, 7, 7},       // planar RGB, 32-bit float container
  };
  for (const auto& c : cases) {
    Frames f(c.w, c.h, c.format, 4096, 4096);
    const ImageSide s = f.Describe().source;
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.chromaW, s.width[kPlaneU]);
    EXPECT_EQ(c.chromaH, s.height[kPlaneV]);
    // For the float format a row holds 7 samples of 4 bytes, 28 in all, so the table's row byte
    // columns are not used for it.
    if (c.format == 82) {
      EXPECT_EQ(28, s.rowBytes[kPlaneY]);
    } else {
      EXPECT_EQ(c.lumaRowBytes, s.rowBytes[kPlaneY]);
      EXPECT_EQ(c.chromaRowBytes, s.rowBytes[kPlaneU]);
    }
    EXPECT_EQ(0, s.rowBytes[kPlaneAlpha]);
  }
}

// Modulo is pitch minus row bytes, here 3096. The aligned modulo is the padding that rounding
// adds: 1024 - 1000 = 24.
TEST(ImageDescription, RoundedRowsAndNegatedPitches) {
  Frames f(1000, 4, PixelFormat::Grey, 4096);
  ImageSide s = f.Describe().source;
  EXPECT_EQ(1024, s.alignedRowBytes[kPlaneY]);
  EXPECT_EQ(24, s.alignedModulo[kPlaneY]);
  EXPECT_EQ(4096 - 1000, s.modulo[kPlaneY]);
  EXPECT_EQ(1024 * 4, s.alignedPlaneSize[kPlaneY]);

  // A row already on the boundary stays at 1024 and does not move up another step.
  Frames g(1024, 4, PixelFormat::Grey, 4096);
  EXPECT_EQ(1024, g.Describe().source.alignedRowBytes[kPlaneY]);

  // Negating flips the pitch but leaves row bytes positive, so the modulo becomes -5096, not
  // -3096: from the end of a row, step back over it and then one more pitch.
  s = f.Describe(true).source;
  EXPECT_EQ(-4096, s.pitch[kPlaneY]);
  EXPECT_EQ(-4096 - 1000, s.modulo[kPlaneY]);
}

// Alpha has the full 640 by 8 size and the 640 pitch, not the chroma planes' 320.
TEST(ImageDescription, AlphaPlaneFollowsPlaneOne) {
  Frames f(640, 8, 74, 640, 320);  // 4:2:0 with alpha
  const ImageDescription d = f.Describe();
  EXPECT_EQ(1, d.sourceAlpha);
  EXPECT_EQ(1, d.sourceAlphaFound);
  EXPECT_EQ(640, d.source.rowBytes[kPlaneAlpha]);
  EXPECT_EQ(8, d.source.height[kPlaneAlpha]);
  EXPECT_EQ(640, d.source.pitch[kPlaneAlpha]);

  Frames g(640, 8, PixelFormat::Yuv420, 640, 320);
  EXPECT_EQ(0, g.Describe().source.alignedPlaneSize[kPlaneAlpha]);
}

TEST(ImageDescription, SampleLimitsAndOffsetsByDepthAndRange) {
  FixedProvider p;
  // 16-bit full range: the chroma offset needs more than 16 signed bits.
  Frames full(16, 2, PixelFormat::Yuv444P16, 64, 64);
  full.WithProvider(p);
  p.info.colorRange = 2;
  ImageSide s = full.Describe().source;
  EXPECT_EQ(16, s.bitDepth);
  EXPECT_EQ(0, s.yMin);
  EXPECT_EQ(65535, s.yMax);
  EXPECT_EQ(65535, s.cbMax);
  EXPECT_EQ(32768, s.offsetCb);
  EXPECT_EQ(0, s.offsetY);

  // 10 bits through the colour information, limited range.
  p.info = FrameColorInfo{{1023, 1023, 1023, 1023}, 0, 0};
  // A maximum of 1023 means 10 bits, so the 8-bit limits shift left by 2: 16 becomes 64, 235
  // becomes 940, 240 becomes 960, and the chroma centre 128 becomes 512.
  s = full.Describe().source;
  EXPECT_EQ(10, s.bitDepth);
  EXPECT_EQ(64, s.yMin);
  EXPECT_EQ(940, s.yMax);
  EXPECT_EQ(960, s.crMax);
  EXPECT_EQ(64, s.offsetY);
  EXPECT_EQ(512, s.offsetCr);
  EXPECT_EQ(32, s.rowBytes[kPlaneY]);  // the container stays 16 bits
}

struct DepthCase {
  int32_t format;
  uint32_t maxima[4];
  int depth;
};

// The maxima refine the depth only among multi-byte integer samples. In the second case 4095 gives
// 12 bits although the other maxima are 100, while one zero among them cancels the refinement.
TEST(ImageDescription, BitDepthRefinementStaysInsideTheContainer) {
  const DepthCase cases[] = {
      {PixelFormat::Yuv420P16, {1023, 1023, 1023, 1023}, 10},
      {PixelFormat::Yuv420P16, {4095, 100, 100, 100}, 12},
      {PixelFormat::Yuv420P16, {1023, 0, 1023, 1023}, 16},  // a zero maximum keeps the code's depth
      {PixelFormat::Yuv420P16, {255, 255, 255, 255}, 16},   // never down to one byte a sample
      {PixelFormat::Yuv420, {1023, 1023, 1023, 1023}, 8},   // never up from one byte a sample
      {82, {255, 255, 255, 255}, 32},
  };
  for (const auto& c : cases) {
    FixedProvider p;
    p.info.maxValue[0] = c.maxima[0];
    p.info.maxValue[1] = c.maxima[1];
    p.info.maxValue[2] = c.maxima[2];
    p.info.maxValue[3] = c.maxima[3];
    Frames f(16, 2, c.format, 64, 64);
    f.WithProvider(p);
    EXPECT_EQ(c.depth, f.filter.GetBitDepth(f.frame)) << c.format << " max " << c.maxima[0];
  }
}

TEST(ImageDescription, ColourInformationFallsBackToTheCode) {
  FixedProvider p;
  Frames f(16, 2, 28, 64, 64);  // BT.709 limited 4:2:0
  f.WithProvider(p);
  // Neither 0 nor 3 selects a matrix, so the format code's BT.709 stands; 1 below overrides it.
  for (int32_t space : {0, 3}) {
    p.info.colorSpace = space;
    EXPECT_EQ(ImageMatrix::Bt709, f.filter.GetImageMatrix(f.frame));
  }
  p.info.colorSpace = 1;
  EXPECT_EQ(ImageMatrix::Bt601, f.filter.GetImageMatrix(f.frame));
  p.info.colorRange = 0;
  EXPECT_FALSE(f.filter.IsFullRange(f.frame));
  p.info.colorRange = 2;
  EXPECT_TRUE(f.filter.IsFullRange(f.frame));
  // The BT.601 override set earlier is still in place, so this description combines it with full
  // range.
  const ImageSide s = f.Describe().source;
  EXPECT_EQ(1, s.fullRange);
  EXPECT_DOUBLE_EQ(0.299, s.weights.kr);
}

// Weights and coefficients of the stated BT.601 and BT.709 constants by the
// stated formulas, to the last bit: the filters' tables are built from them.
TEST(ImageDescription, SamplingTakesTheStatedConstantsExactly) {
  const struct {
    ImageMatrix matrix;
    bool full;
    uint8_t depth;
    double kr, kb;
  } cases[] = {
      {ImageMatrix::None, false, 8, 0.299, 0.114},    {ImageMatrix::Bt601, true, 10, 0.299, 0.114},
      {ImageMatrix::Bt709, false, 8, 0.2126, 0.0722}, {ImageMatrix::Bt709, true, 16, 0.2126, 0.0722},
      {ImageMatrix::Bt601, false, 32, 0.299, 0.114},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.matrix) << " full " << c.full << " depth " << int(c.depth));
    ImageSide s;
    s.matrix = c.matrix;
    s.fullRange = c.full ? 1 : 0;
    s.bitDepth = c.depth;
    s.yMin = s.yMax = s.cbMin = s.cbMax = s.crMin = s.crMax = 7;  // a side above 16 bits keeps its limits
    DescribeSampling(s);
    // Results are compared bit for bit, so the order of operations matters here and in the
    // formulas below. Regrouping a sum, even in an algebraically equal way, can change the last
    // bit and fail the test.
    const double kr = c.kr, kb = c.kb, kg = (1 - kr) - kb;
    EXPECT_EQ(kr, s.weights.kr);
    EXPECT_EQ(kg, s.weights.kg);
    EXPECT_EQ(kb, s.weights.kb);
    EXPECT_EQ(-0.5 * kr / (1 - kb), s.cbFromR);
    EXPECT_EQ(-0.5 * kg / (1 - kb), s.cbFromG);
    EXPECT_EQ(0.5, s.cbFromB);
    EXPECT_EQ(0.5, s.crFromR);
    EXPECT_EQ(-0.5 * kg / (1 - kr), s.crFromG);
    EXPECT_EQ(-0.5 * kb / (1 - kr), s.crFromB);
    const double rCr = 2 * (1 - kr), gCb = -2 * kb * (1 - kb) / kg, gCr = -2 * kr * (1 - kr) / kg, bCb = 2 * (1 - kb);
    EXPECT_EQ(rCr, s.rFromCr);
    EXPECT_EQ(gCb, s.gFromCb);
    EXPECT_EQ(gCr, s.gFromCr);
    EXPECT_EQ(bCb, s.bFromCb);
    const bool unscaled = c.full || c.depth > 16;
    const double ys = unscaled ? 1.0 : 219.0 / 255.0, cs = unscaled ? 1.0 : 224.0 / 255.0;
    EXPECT_EQ(ys, s.scaleY);
    EXPECT_EQ(cs, s.scaleCb);
    EXPECT_EQ(cs, s.scaleCr);
    if (c.depth > 16) {
      EXPECT_EQ(7, s.yMin);
      EXPECT_EQ(7, s.crMax);
      EXPECT_EQ(0, s.offsetCb);
      EXPECT_EQ(0.0, s.offsetR);
      EXPECT_EQ(0.0, s.offsetG);
      // Leaves before the shift: at depth 32 it would be 24, and 128 << 24 does not fit a 32-bit
      // int.
      continue;
    }
    const int shift = c.depth - 8;
    const double yo = c.full ? 0 : 16 << shift, co = 128 << shift;
    EXPECT_EQ(yo, s.offsetY);
    EXPECT_EQ(co, s.offsetCr);
    // Each offset cancels the bias of black with neutral chroma. For 8-bit limited BT.601, red
    // gets -(128 * 1.402 / (224/255) + 16 / (219/255)), about -222.92.
    EXPECT_EQ(-(co * rCr / cs + yo / ys), s.offsetR);
    EXPECT_EQ(-(co * gCb / cs + yo / ys + co * gCr / cs), s.offsetG);
    EXPECT_EQ(-(co * bCb / cs + yo / ys), s.offsetB);
  }
}

TEST(PixelFormat, Classification) {
  for (int32_t code : {36, 37, 43, 44}) EXPECT_FALSE(IsFullRangeFormat(code)) << code;
  for (int32_t code : {8, 24, 31, 32, 33, 42, 57, 80, 85}) EXPECT_TRUE(IsFullRangeFormat(code)) << code;
  EXPECT_EQ(FormatFamily::Planar420, GetFormatFamily(45));
  EXPECT_EQ(FormatFamily::Planar420, GetFormatFamily(56));
  EXPECT_EQ(ImageMatrix::Bt709, GetFormatMatrix(55));
  HostFrame frame{};
  FrameLayout layout{};
  frame.layout = &layout;
  for (auto [code, want] : {std::pair{15, 1}, {45, 2}, {49, 3}, {56, 4}}) {
    layout.format = code;
    EXPECT_EQ(want, GetInterlaceLayout(frame)) << code;
  }
  // Codes without an entry, negative and large ones included, get these defaults instead of an
  // error. A depth of 8 or an interlace of 1 thus does not show that a code is known; the family
  // does.
  for (int32_t code : {5, 6, 7, 0x10001, 0x10002, -1, 86, 1000}) {
    const PixelFormatInfo info = DescribePixelFormat(code);
    EXPECT_EQ(FormatFamily::Other, info.family) << code;
    EXPECT_FALSE(info.fullRange);
    EXPECT_EQ(8, info.bitDepth);
    EXPECT_EQ(1, info.interlace);
  }
  EXPECT_EQ(10, DescribePixelFormat(21).bitDepth);
  EXPECT_EQ(16, DescribePixelFormat(71).bitDepth);
}

// The second call reuses the description filled for 4:2:0, so the zeros prove that old values,
// such as the chroma width of 960, are cleared and not left behind.
TEST(ImageDescription, UnknownFamilyKeepsOnlyThePlaneOneSize) {
  Frames f(1920, 1080, PixelFormat::Yuv420, 1920, 960);
  ImageDescription d = f.Describe();
  f.layout.format = 63;  // a 10-bit format the module does not process
  f.filter.DescribeImages(d, false);
  EXPECT_EQ(1920, d.source.width[kPlaneY]);
  EXPECT_EQ(1080, d.source.height[kPlaneY]);
  EXPECT_EQ(0, d.source.width[kPlaneU]);
  EXPECT_EQ(0, d.source.rowBytes[kPlaneY]);
}

TEST(ImageDescription, ColourCoefficientsFollowTheMatrix) {
  Frames f(16, 2, 26, 64, 64);  // BT.709 4:4:4
  const ImageSide s = f.Describe().source;
  EXPECT_DOUBLE_EQ(0.2126, s.weights.kr);
  EXPECT_NEAR(0.7152, s.weights.kg, 1e-12);
  EXPECT_DOUBLE_EQ(2 * (1 - 0.2126), s.rFromCr);
  EXPECT_DOUBLE_EQ(2 * (1 - 0.0722), s.bFromCb);
  EXPECT_DOUBLE_EQ(0.5, s.cbFromB);
  EXPECT_DOUBLE_EQ(0.5, s.crFromR);
  // White and black: Y 235/16 with neutral chroma give R at 255 and 0.
  const double r235 = 235 / s.scaleY + s.offsetR + 128 * s.rFromCr / s.scaleCb;
  const double r16 = 16 / s.scaleY + s.offsetR + 128 * s.rFromCr / s.scaleCb;
  // The offset removes the 16, leaving (235 - 16) * 255 / 219 = 255 for white and 0 for black. The
  // tolerance absorbs floating-point rounding.
  EXPECT_NEAR(255.0, r235, 1e-9);
  EXPECT_NEAR(0.0, r16, 1e-9);
}

}  // namespace
