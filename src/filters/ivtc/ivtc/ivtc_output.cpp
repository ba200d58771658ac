#include "filters/ivtc/ivtc/ivtc_output.h"

#include "filters/ivtc/ivtc/ivtc_filter.h"

#include "frame/pixel_format.h"
#include "frame/row_helpers.h"

namespace ivtc {
namespace {

// The second addition is needed because % keeps the sign of the dividend: -3 % 10 is -3, and the
// result here is 7.
int Mod10(int v) { return ((v % 10) + 10) % 10; }

// A frame a word names: where it is, whether it is the destination itself
// (nothing of it is then copied), and its analysis copy.
struct Source {
  const RunFrame* frame;
  bool inPlace;
  RgbImage image;
};

class Emitter {
 public:
  Emitter(const OutputGeometry& g, const OutputSettings& s, const OutputPlan& p, const OutputFrames& f,
          Deinterlacer& d)
      : g_(g), s_(s), p_(p), f_(f), d_(d) {}

  void Emit() {
    const bool manual = p_.manualWords != nullptr && p_.inManualRange;
    const uint16_t word = Effective(manual ? p_.manualWords[p_.manualPosition] : p_.words[p_.position]);
    const int position = manual ? p_.manualPosition : p_.position;
    if (!s_.stableTelecine || position == 0 || position == 4) return Direct(word, manual, f_.destination, false);
    if (position == 1) {
      // Kept in buffer 0 as well: position 2 takes its top field from there.
      if (!Processed(word)) return Direct(word, manual, f_.destination, false);
      Direct(word, manual, f_.buffers[0], true);
      return CopyFrame(f_.buffers[0], f_.destination);
    }
    // Positions 2 and 3: the top field of the position before, the bottom field of this one.
    const bool previousManual = p_.manualWords != nullptr && p_.previousInManualRange;
    const uint16_t before = Effective(previousManual ? p_.manualWords[position - 1] : p_.words[position - 1]);
    const RunFrame& mine = f_.buffers[position == 2 ? 1 : 0];
    const RunFrame& theirs = f_.buffers[position == 2 ? 0 : 1];
    if (Processed(word)) Direct(word, manual, mine, true);
    const Source top = Processed(before) ? Buffer(theirs)
                                         : Resolve((before & IVTCWord::Copy) ? before & 15 : (before >> 4) & 15,
                                                   previousManual);
    const Source bottom = Processed(word) ? Buffer(mine) : Resolve(word & 15, manual);
    Weave(bottom, top, f_.destination);
  }

 private:
  // Deinterlacing writes a frame the host must not read as its source: where
  // the output is the source frame itself, a word asking for it is built as
  // the frame or the woven pair alone.
  uint16_t Effective(uint16_t word) const {
    if (s_.separateOutput) return word;
    if (word & IVTCWord::Deinterlace) return static_cast<uint16_t>((word & 15) | IVTCWord::Copy);
    return static_cast<uint16_t>(word & ~IVTCWord::WovenDeinterlace);
  }

  bool Processed(uint16_t word) const {
    return !(word & IVTCWord::Copy) && ((word & (IVTCWord::Deinterlace | IVTCWord::WovenDeinterlace)) || s_.outputFiltering);
  }

  int CurrentSlot() const { return f_.firstFrame ? 0 : 2; }

  // A word's frame: its slot from the entry (automatic) or group position
  // (manual) and the current position. A frame that was not asked for (the
  // one before frame 0, or positions out of step after a seek) is the current frame.
  Source Resolve(int nibble, bool manual) const {
    int slot = 0, image = 0;
    if (manual) {
      // Manual nibbles count from the group's first frame: nibble 3 at position 1 gives slot 4,
      // which is f + 2.
      slot = f_.firstFrame ? nibble : nibble - p_.manualPosition + 2;
      image = Mod10(nibble + p_.manualRingOffset);
    } else {
      // Automatic nibbles are history entries, so the distance from the group start wraps at 10.
      // With group start 5 and position 1, entry 7 gives 2 - 1 + 2 = slot 3, or f + 1. At position
      // 0, entry 4 gives 9 + 2, wrapped to slot 1, the frame before the group.
      slot = f_.firstFrame ? nibble : Mod10(Mod10(nibble - p_.groupStart) - p_.position + 2);
      image = nibble;
    }
    // The image index is replaced along with the slot, so that the analysis copy still belongs to
    // the frame being used.
    if (slot < 0 || slot >= f_.slotCount) {
      slot = CurrentSlot();
      image = manual ? Mod10(p_.manualPosition + p_.manualRingOffset)
                     : (f_.firstFrame ? 0 : Mod10(p_.groupStart + p_.position));
    }
    return {&f_.slots[slot], !s_.separateOutput && slot == CurrentSlot(),
            manual ? f_.manualImages[image] : f_.entryImages[image]};
  }

  // Buffers have no analysis copy. That suffices because Emit passes these sources only to Weave,
  // which reads no image.
  Source Buffer(const RunFrame& buffer) const { return {&buffer, false, {}}; }

  void Direct(uint16_t word, bool manual, const RunFrame& to, bool aligned) {
    if (word & IVTCWord::Copy) {
      const Source from = Resolve(word & 15, manual);
      if (!from.inPlace) CopyFrame(*from.frame, to);
      return;
    }
    if (word & IVTCWord::Deinterlace) {
      const Source from = Resolve(word & 15, manual);
      return Deinterlace(from, from, to, s_.deinterlaceThreshold, false, aligned);
    }
    const Source bottom = Resolve(word & 15, manual), top = Resolve((word >> 4) & 15, manual);
    if (!s_.outputFiltering && !(word & IVTCWord::WovenDeinterlace)) return Weave(bottom, top, to);
    const uint8_t threshold = s_.outputFiltering ? s_.outputFilterThreshold : s_.deinterlaceThreshold;
    Deinterlace(bottom, top, to, threshold, s_.yOnly && s_.outputFiltering, aligned);
  }

  void CopyFrame(const RunFrame& from, const RunFrame& to) const {
    for (int p = 0; p < g_.planes; ++p)
      CopyPlane(from.plane[p], from.pitch[p], to.plane[p], to.pitch[p], g_.rowBytes[p], g_.rows[p]);
  }

  // The bottom field of one frame and the top field of another, each left
  // alone where it is the destination's own.
  void Weave(const Source& bottom, const Source& top, const RunFrame& to) const {
    for (int p = 0; p < g_.planes; ++p) WeavePlane(bottom, top, to, p);
  }

  void WeavePlane(const Source& bottom, const Source& top, const RunFrame& to, int p) const {
    // Row 0 starts the bottom field and row 1 the top field, so the top copy begins one pitch
    // further on. With 480 rows each field has 240.
    const int32_t fieldRows = g_.rows[p] / 2;
    if (!bottom.inPlace)
      CopyField(bottom.frame->plane[p], bottom.frame->pitch[p], to.plane[p], to.pitch[p], g_.rowBytes[p], fieldRows);
    if (!top.inPlace)
      CopyField(top.frame->plane[p] + top.frame->pitch[p], top.frame->pitch[p], to.plane[p] + to.pitch[p],
                to.pitch[p], g_.rowBytes[p], fieldRows);
  }

  void Deinterlace(const Source& bottom, const Source& top, const RunFrame& to, uint8_t threshold, bool yOnly,
                   bool aligned) {
    const RunFrame& a = *bottom.frame;
    const RunFrame& b = *top.frame;
    const int32_t fieldRows = g_.rows[0] / 2;
    if (s_.smart) {
      FieldPair fields{};
      for (int p = 0; p < g_.planes; ++p) {
        fields.a[p] = a.plane[p];
        fields.aPitch[p] = a.pitch[p];
        fields.b[p] = b.plane[p] + b.pitch[p];
        fields.bPitch[p] = b.pitch[p];
        fields.dst[p] = to.plane[p];
        fields.dstPitch[p] = to.pitch[p];
      }
      const AnalysisPair analysis{bottom.image.rows, bottom.image.pitch,
                                  top.image.rows == nullptr ? nullptr : top.image.rows + top.image.pitch,
                                  top.image.pitch};
      return d_.Smart(g_.family, fields, {g_.width, fieldRows, threshold, s_.trilinear, s_.mapFiltering, yOnly},
                      analysis);
    }
    if (g_.family != FormatFamily::Planar420)
      return d_.Blend(g_.family, {a.plane[0], b.plane[0] + b.pitch[0], to.plane[0], a.pitch[0], b.pitch[0],
                                  to.pitch[0], g_.width, fieldRows, s_.trilinear, yOnly, aligned});
    // 4:2:0 on luma only: the chroma planes woven as they are.
    for (int p = 0; p < g_.planes; ++p) {
      if (p > 0 && yOnly) {
        WeavePlane(bottom, top, to, p);
        continue;
      }
      d_.Blend(g_.family, {a.plane[p], b.plane[p] + b.pitch[p], to.plane[p], a.pitch[p], b.pitch[p], to.pitch[p],
                           g_.rowBytes[p], g_.rows[p] / 2, s_.trilinear, false, aligned});
    }
  }

  // These are references, not copies. The Emitter is a temporary inside EmitFrame, so the caller's
  // structs outlive it.
  const OutputGeometry& g_;
  const OutputSettings& s_;
  const OutputPlan& p_;
  const OutputFrames& f_;
  Deinterlacer& d_;
};

}  // namespace

void EmitFrame(const OutputGeometry& geometry, const OutputSettings& settings, const OutputPlan& plan,
               const OutputFrames& frames, Deinterlacer& deinterlacer) {
  Emitter(geometry, settings, plan, frames, deinterlacer).Emit();
}

bool OutputStage::Start(const OutputGeometry& geometry, const OutputSettings& settings, const ImageSide& source) {
  geometry_ = geometry;
  settings_ = settings;
  bool ok = true;
  for (OwnFrame& b : buffers_) ok &= b.Allocate(source, geometry.planes);
  return ok;
}

void OutputStage::Free() {
  for (OwnFrame& b : buffers_) b.Free();
}

void OutputStage::Emit(const OutputPlan& plan, OutputFrames& frames, Deinterlacer& deinterlacer) const {
  for (int k = 0; k < 2; ++k)
    for (int p = 0; p < geometry_.planes; ++p) {
      frames.buffers[k].plane[p] = buffers_[k].Plane(p);
      frames.buffers[k].pitch[p] = buffers_[k].Pitch(p);
    }
  EmitFrame(geometry_, settings_, plan, frames, deinterlacer);
}

namespace {

// A host frame in Run's row order: each plane from its last host row.
ivtc::RunFrame RunFrameOf(const HostFrame& frame, const ImageSide& side, int planes) {
  ivtc::RunFrame r{};
  const FramePlaneView v = ViewOf(frame, side);
  for (int p = 0; p < planes; ++p) {
    // With 480 rows and a pitch of 1440, the plane starts 479 * 1440 bytes in and steps by -1440.
    // Planes beyond the format's count stay null.
    r.plane[p] = v.plane[p] + (v.rows[p] - 1) * v.pitch[p];
    r.pitch[p] = -v.pitch[p];
  }
  return r;
}

}  // namespace

void IVTCFilter::EmitOutput() {
  const HostActivation& act = *activation_;
  const int planes = RowOf(desc_.sourceFamily).planes;
  ivtc::OutputFrames frames{};
  frames.firstFrame = history_.Frame() == 0;
  frames.slotCount = frames.firstFrame ? 8 : 5;
  for (int k = 0; k < frames.slotCount; ++k) frames.slots[k] = RunFrameOf(*history_.Slot(k), desc_.source, planes);
  frames.destination = RunFrameOf(*act.dst, desc_.destination, planes);
  for (int e = 0; e < ivtc::History::kHistory; ++e) {
    frames.entryImages[e] = {history_.Entry(e).image, analysis_.RgbPitch()};
    frames.manualImages[e] = {history_.ManualImages()[e], analysis_.RgbPitch()};
  }
  output_.Emit(history_.CurrentPlan(), frames, deinterlacing_);
}

// The output stage's geometry and settings, as Start leaves them.
void IVTCFilter::StartOutput() {
  const ImageSide& s = desc_.source;
  const FormatFamily family = desc_.sourceFamily;
  const int planes = RowOf(family).planes;
  ivtc::OutputGeometry g{family, planes, s.width[kPlaneY], {}, {}};
  for (int p = 0; p < planes; ++p) {
    g.rowBytes[p] = s.rowBytes[p];
    g.rows[p] = s.height[p];
  }
  const IVTCParams& q = params_;
  const ivtc::OutputSettings settings{q.outputMode != IVTCOutputMode::Progressive,
                                      separateOutput_,
                                      q.outputFiltering != 0,
                                      q.deinterlaceMode != IVTCDeinterlaceMode::Standard,
                                      q.trilinear != 0,
                                      q.disableMapFiltering == 0,
                                      q.yOnly != 0,
                                      q.deinterlaceThreshold,
                                      q.outputFilterThreshold};
  const bool ok = output_.Start(g, settings, s) && deinterlacing_.Start(caps_, s, planes);
  if (!ok) {
    FreeBuffers();
    RaiseOutOfMemory();
  }
}

}  // namespace ivtc
