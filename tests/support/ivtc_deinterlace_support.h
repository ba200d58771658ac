// Frames for IVTC's deinterlacing operations as Run addresses them: every
// plane from its last host row with the negated pitch, field A (the bottom
// field) from Run's row 0 of one frame, field B (the top field) from Run's
// row 1 of another; and the calls of the four layouts.
#pragma once

#include <string>

#include "ivtc_blend_model.h"
#include "ivtc_support.h"
#include "khost/host.h"
#include "test_images.h"

namespace ivtctest {

// A plane in Run's row order.
struct RunPlane {
  uint8_t* row0;
  int64_t pitch;
  int32_t rowBytes, rows;
  uint8_t* Row(int32_t k) const { return row0 + k * pitch; }
};

inline RunPlane RunOrder(khost::Image& image, int plane) {
  const int32_t rows = image.Shape(plane).rows;
  return {image.Row(plane, rows - 1), -image.Pitch(plane), image.Shape(plane).rowBytes, rows};
}

inline int PlanesOf(const khost::Image& image) { return image.PlaneCount() < 3 ? image.PlaneCount() : 3; }

// The bottom field of `bottom` and the top field of `top` into `out`.
inline WovenFields Weave(khost::Image& bottom, khost::Image& top, khost::Image& out) {
  WovenFields f{};
  for (int p = 0; p < PlanesOf(bottom); ++p) {
    const RunPlane a = RunOrder(bottom, p), b = RunOrder(top, p), d = RunOrder(out, p);
    f.a[p] = a.row0;
    f.aPitch[p] = a.pitch;
    f.b[p] = b.Row(1);
    f.bPitch[p] = b.pitch;
    f.dst[p] = d.row0;
    f.dstPitch[p] = d.pitch;
  }
  return f;
}

inline AnalysisFields AnalysisOf(khost::Image& bottom, khost::Image& top) {
  const RunPlane a = RunOrder(bottom, 0), b = RunOrder(top, 0);
  return {a.row0, a.pitch, b.Row(1), b.pitch};
}

// Run's rows of a plane; of the woven frame.
inline ivtcmodel::Rows RowsOf(khost::Image& image, int plane) {
  const RunPlane p = RunOrder(image, plane);
  ivtcmodel::Rows rows;
  for (int32_t k = 0; k < p.rows; ++k) rows.emplace_back(p.Row(k), p.Row(k) + p.rowBytes);
  return rows;
}
inline ivtcmodel::Rows WovenRows(khost::Image& bottom, khost::Image& top, int plane) {
  ivtcmodel::Rows rows = RowsOf(bottom, plane);
  const ivtcmodel::Rows other = RowsOf(top, plane);
  for (size_t k = 1; k < rows.size(); k += 2) rows[k] = other[k];
  return rows;
}

inline FormatFamily FamilyOf(int32_t format) {
  switch (format) {
    case 8: return FormatFamily::Rgb;
    case 11: return FormatFamily::Yuyv;
    case 10: return FormatFamily::Uyvy;
    default: return FormatFamily::Planar420;
  }
}

// Smart deinterlacing of a frame of the format.
inline void Smart(ivtc::IVTCFilter& f, int32_t format, const WovenFields& frame, int32_t width, int32_t fieldRows,
                  uint8_t threshold, bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly) {
  f.Deinterlacing().Smart(FamilyOf(format), frame, {width, fieldRows, threshold, trilinear, mapFiltering, yOnly},
                          analysis);
}

// The field blend of plane p of a frame of the format (width: bytes for a 4:2:0 plane).
inline void Blend(ivtc::IVTCFilter& f, int32_t format, const WovenFields& w, int p, int32_t width, int32_t fieldRows,
                  bool trilinear, bool lumaOnly, bool aligned) {
  f.Deinterlacing().Blend(FamilyOf(format), {w.a[p], w.b[p], w.dst[p], w.aPitch[p], w.bPitch[p], w.dstPitch[p], width,
                                             fieldRows, trilinear, lumaOnly, aligned});
}

}  // namespace ivtctest
