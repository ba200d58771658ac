// IVTC's deinterlacing: the field blends of each layout and smart
// deinterlacing, which replaces only the combed parts of a frame by its
// blend. Each pass is cut into bands of field rows and run in the rounds the
// filter holds (on the pool the running frame holds, else in the calling thread).
//
// Frames are addressed in Run's row order (row 0 is the host's last row, the
// pitch steps to the row above it): even rows are the bottom field, odd rows
// the top field.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_analysis.h"
#include "filters/ivtc/ivtc/ivtc_rounds.h"
#include "filters/ivtc/ivtc/kernels/deinterlace/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/image_description.h"
#include "frame/pixel_format.h"

// A frame to deinterlace, plane by plane (one for the packed layouts): field A
// from the address of its first row (frame row 0), field B from that of its
// own (frame row 1), each stepping twice its pitch, and the output from its
// row 0. A and B may lie in two frames.
struct WovenFields {
  const uint8_t* a[3];
  int64_t aPitch[3];
  const uint8_t* b[3];
  int64_t bPitch[3];
  uint8_t* dst[3];
  int64_t dstPitch[3];
};

// The RGB32 analysis images of the two fields, by the same rule: the comb map
// of smart deinterlacing is built from them unless it takes the luma.
struct AnalysisFields {
  const uint8_t* a;
  int64_t aPitch;
  const uint8_t* b;
  int64_t bPitch;
};

namespace ivtc {

using FieldPair = ::WovenFields;
using AnalysisPair = ::AnalysisFields;

// The field blend of one packed frame, or of one plane of a 4:2:0 frame:
// fields as in WovenFields, the width in pixels (bytes for a plane), field
// rows n of 2n output rows. alignedTarget: the output is one of the filter's
// own buffers, which permits the 16-byte members.
struct FieldBlendJob {
  const uint8_t* a;
  const uint8_t* b;
  uint8_t* dst;
  int64_t aPitch, bPitch, dstPitch;
  int32_t width, fieldRows;
  bool trilinear;
  bool lumaOnly;  // packed layouts only
  bool alignedTarget;
};

// Smart deinterlacing of a frame of `width` pixels and `fieldRows` field rows:
// the comb map of the frame (from the RGB32 analysis fields, or with yOnly
// from the frame's luma), filtered when mapFiltering, marks the samples taken
// from the blend. 4:2:0 chroma follows the map points of the two luma rows of
// its own field and the two columns it covers; with yOnly it is woven
// unchanged. RGB32 frames are their own analysis images.
struct SmartJob {
  int32_t width, fieldRows;
  uint8_t threshold;
  bool trilinear;
  bool mapFiltering;
  bool yOnly;
};

// A frame of the source's format in a buffer of the filter's own, each plane
// from its row 0 at the aligned pitch.
class OwnFrame {
 public:
  // False when the buffer cannot be had.
  bool Allocate(const ImageSide& source, int planes);
  void Free();
  uint8_t* Plane(int p) const { return plane_[p]; }
  int64_t Pitch(int p) const { return pitch_[p]; }

 private:
  AlignedBytes bytes_;
  uint8_t* plane_[3] = {};
  int64_t pitch_[3] = {};
};

// The deinterlacing the output stage asks for.
class Deinterlacer {
 public:
  virtual ~Deinterlacer() = default;
  virtual void Smart(FormatFamily family, const FieldPair& fields, const SmartJob& job,
                     const AnalysisPair& analysis) = 0;
  virtual void Blend(FormatFamily family, const FieldBlendJob& job) = 0;
};

class Deinterlacing final : public Deinterlacer, public BandWork {
 public:
  // The comb maps smart deinterlacing builds are the analysis's, free once a frame's measurements are done.
  Deinterlacing(Rounds& rounds, Analysis& analysis) : rounds_(rounds), analysis_(analysis) {}
  Deinterlacing(const Deinterlacing&) = delete;
  Deinterlacing& operator=(const Deinterlacing&) = delete;

  // The blend image of smart deinterlacing, a frame of the source's; false when it cannot be had.
  bool Start(const CpuCaps& caps, const ImageSide& source, int planes);
  void Free();

  void Smart(FormatFamily family, const FieldPair& fields, const SmartJob& job, const AnalysisPair& analysis) override;
  void Blend(FormatFamily family, const FieldBlendJob& job) override;

  void RunBand(uint8_t code, int k, int i) override;

 private:
  // A pass of deinterlacing: each band runs, in this order, the kernels given.
  struct Pass {
    CombMapFn mapKernel;
    CombMapArgs map;
    FieldBlendFn blendKernel;
    FieldBlendArgs blend;
    ApplyMapFn applyKernel;
    ApplyMapArgs apply;
  };
  Pass& AddPass(uint8_t code);
  void AddFieldBlend(BlendLayout layout, const FieldBlendJob& job);
  void BlendFields(BlendLayout layout, const FieldBlendJob& job);
  // The map of smart deinterlacing in the comb map, filtered through the work map when asked.
  void BuildCombMap(uint8_t code, CombMapFn kernel, const CombMapArgs& args, bool mapFiltering);
  void SmartRgb32(const FieldPair& frame, const SmartJob& job);
  void SmartPacked(bool uyvy, const FieldPair& frame, const SmartJob& job, const AnalysisPair& analysis);
  void SmartPlanar(const FieldPair& frame, const SmartJob& job, const AnalysisPair& analysis);

  Rounds& rounds_;
  Analysis& analysis_;
  CpuCaps caps_;
  OwnFrame blend_;
  Pass passes_[kRoundPasses] = {};
};

}  // namespace ivtc
