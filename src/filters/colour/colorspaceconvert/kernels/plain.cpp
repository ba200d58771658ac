/*
 * Converts 8-bit YCbCr rows sample by sample through the fixed-point tables, and walks 4:2:0
 * frames row by row. The row members are reached through the table PlainKernels returns; the two
 * frame walkers take such a table as an argument, so they serve the SIMD members too. The luma
 * walker reads source chroma and the chroma walker source luma, so neither may find the other's
 * output in those planes.
 */
#include "filters/colour/colorspaceconvert/kernels/kernels.h"

namespace csc {
namespace {

// Truncates: codes 100 and 103 give 101. The SIMD members must drop the half the same way to agree
// bit for bit.
inline int Mean(int a, int b) { return (a + b) >> 1; }

void Rows444(const PlanarRows& p, int32_t width, int32_t count, const Conversion& c) {
  for (int32_t r = 0; r < count; ++r) {
    const PlanarRows row = RowsAt(p, r);
    const uint8_t *sy = row.src[0], *sb = row.src[1], *sr = row.src[2];
    uint8_t *dy = row.dst[0], *db = row.dst[1], *dr = row.dst[2];
    for (int32_t x = 0; x < width; ++x) {
      // All three codes are read before the first store, because source and destination may be the
      // same row.
      const int y = sy[x], cb = sb[x], cr = sr[x];
      dy[x] = ConvertY(c, y, cb, cr);
      db[x] = ConvertChroma(c, 1, y, cb, cr);
      dr[x] = ConvertChroma(c, 2, y, cb, cr);
    }
  }
}

void Rows422(const PlanarRows& p, int32_t width, int32_t count, const Conversion& c) {
  const int32_t pairs = (width + 1) >> 1;
  for (int32_t r = 0; r < count; ++r) {
    const PlanarRows row = RowsAt(p, r);
    const uint8_t *sy = row.src[0], *sb = row.src[1], *sr = row.src[2];
    uint8_t *dy = row.dst[0], *db = row.dst[1], *dr = row.dst[2];
    for (int32_t k = 0; k < pairs; ++k) {
      const int y0 = sy[2 * k], cb = sb[k], cr = sr[k];
      // At width 5 the third pair has no second sample, so index 5 is neither read nor written.
      if (2 * k + 1 < width) {
        const bool last = k + 1 == pairs;
        const int y1 = sy[2 * k + 1];
        // Column k + 1 still holds source codes in place, since stores have reached only the
        // columns before k.
        dy[2 * k + 1] = last ? ConvertY(c, y1, cb, cr) : ConvertY(c, y1, Mean(cb, sb[k + 1]), Mean(cr, sr[k + 1]));
      }
      dy[2 * k] = ConvertY(c, y0, cb, cr);
      db[k] = ConvertChroma(c, 1, y0, cb, cr);
      dr[k] = ConvertChroma(c, 2, y0, cb, cr);
    }
  }
}

// Byte offsets of Y0, Cb, Y1 and Cr in a pair.
template <int Y0, int Cb, int Y1, int Cr>
void RowsPacked(const PlanarRows& p, int32_t width, int32_t count, const Conversion& c) {
  // Rounded up because packed pairs are whole: width 5 converts 12 bytes a row, the last pair's
  // second luma included.
  const int32_t pairs = (width + 1) >> 1;
  for (int32_t r = 0; r < count; ++r) {
    const uint8_t* s = p.src[0] + r * p.srcPitch[0];
    uint8_t* d = p.dst[0] + r * p.dstPitch[0];
    for (int32_t k = 0; k < pairs; ++k) {
      const uint8_t* q = s + 4 * k;
      const int y0 = q[Y0], cb = q[Cb], y1 = q[Y1], cr = q[Cr];
      const bool last = k + 1 == pairs;
      const int cbNext = last ? cb : Mean(cb, q[4 + Cb]), crNext = last ? cr : Mean(cr, q[4 + Cr]);
      uint8_t* o = d + 4 * k;
      o[Y0] = ConvertY(c, y0, cb, cr);
      o[Y1] = ConvertY(c, y1, cbNext, crNext);
      o[Cb] = ConvertChroma(c, 1, y0, cb, cr);
      o[Cr] = ConvertChroma(c, 2, y0, cb, cr);
    }
  }
}

// Carries each column's blended chroma into the next step, so it is blended once. Column 0 is
// blended before the loop, so width must be at least 1.
void LumaRow420(const uint8_t* y, const uint8_t* nearCb, const uint8_t* farCb, const uint8_t* nearCr,
                const uint8_t* farCr, uint8_t* dst, int32_t width, const Conversion& c) {
  const int32_t columns = (width + 1) >> 1;
  // Near 100 and far 110 give (300 + 110 + 2) >> 2 = 103; equal rows give the code back unchanged.
  const auto blend = [](const uint8_t* n, const uint8_t* f, int32_t i) { return (3 * n[i] + f[i] + 2) >> 2; };
  int cb = blend(nearCb, farCb, 0), cr = blend(nearCr, farCr, 0);
  for (int32_t i = 0; i < columns; ++i) {
    dst[2 * i] = ConvertY(c, y[2 * i], cb, cr);
    if (i + 1 < columns) {
      const int cbNext = blend(nearCb, farCb, i + 1), crNext = blend(nearCr, farCr, i + 1);
      dst[2 * i + 1] = ConvertY(c, y[2 * i + 1], Mean(cb, cbNext), Mean(cr, crNext));
      cb = cbNext;
      cr = crNext;
    } else if (2 * i + 1 < width) {
      dst[2 * i + 1] = ConvertY(c, y[2 * i + 1], cb, cr);
    }
  }
}

void ChromaRow420(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr, uint8_t* dstCb,
                  uint8_t* dstCr, int32_t columns, const Conversion& c) {
  for (int32_t i = 0; i < columns; ++i) {
    // Only even luma columns count, averaged over the two rows; with y1 == y0 the mean is the
    // sample itself.
    const int luma = Mean(y0[2 * i], y1[2 * i]);
    const int b = cb[i], r = cr[i];
    dstCb[i] = ConvertChroma(c, 1, luma, b, r);
    dstCr[i] = ConvertChroma(c, 2, luma, b, r);
  }
}

constexpr RowKernels kPlain{&RowsPacked<0, 1, 2, 3>, &RowsPacked<1, 0, 3, 2>, &Rows444, &Rows422, &LumaRow420,
                            &ChromaRow420};

}  // namespace

const RowKernels& PlainKernels() { return kPlain; }

void ConvertLuma420(const Frame420& f, int32_t first, int32_t end, const RowKernels& k, const Conversion& c) {
  const PlanarRows& p = f.planes;
  const int32_t chromaRows = (f.height + 1) >> 1;
  for (int32_t r = first; r < end; ++r) {
    const int32_t near = r >> 1;
    // Even rows lean on the chroma row above, odd rows on the one below; the
    // frame's first and last chroma rows have no row beyond them.
    int32_t far = (r & 1) == 0 ? near - 1 : near + 1;
    // The limit is the frame's, not end, so splitting the rows into ranges keeps the result. At
    // height 6, row 4 takes near 2 and far 1; row 5 would take far 3 and falls back to 2.
    if (far < 0 || far >= chromaRows) far = near;
    k.luma420(p.src[0] + r * p.srcPitch[0], p.src[1] + near * p.srcPitch[1], p.src[1] + far * p.srcPitch[1],
              p.src[2] + near * p.srcPitch[2], p.src[2] + far * p.srcPitch[2], p.dst[0] + r * p.dstPitch[0],
              f.width, c);
  }
}

void ConvertChroma420(const Frame420& f, int32_t first, int32_t end, const RowKernels& k, const Conversion& c) {
  const PlanarRows& p = f.planes;
  const int32_t columns = (f.width + 1) >> 1;
  for (int32_t r = first; r < end; ++r) {
    // Here r counts chroma rows. At height 5, chroma row 2 takes luma row 4 twice, since there is
    // no row 5.
    const int32_t top = 2 * r, bottom = 2 * r + 1 < f.height ? 2 * r + 1 : 2 * r;
    k.chroma420(p.src[0] + top * p.srcPitch[0], p.src[0] + bottom * p.srcPitch[0], p.src[1] + r * p.srcPitch[1],
                p.src[2] + r * p.srcPitch[2], p.dst[1] + r * p.dstPitch[1], p.dst[2] + r * p.dstPitch[2], columns,
                c);
  }
}

}  // namespace csc
