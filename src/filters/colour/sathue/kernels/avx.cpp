/*
 * Instantiates the shared 128-bit row templates for the AVX level. Each kernel adjusts dst in
 * place and ignores src, so the pixels must already be in dst.
 */
#include "filters/colour/sathue/kernels/forms.h"
#include "filters/colour/sathue/kernels/lut_forms.h"

namespace sathue {

KEVRA_ROW_KERNEL(AdjustRgb32_avx, RgbArgs) {
  (void)src;
  (void)srcPitch;
  sathue::AdjustRgbRows(dst, dstPitch, *params.tables, width, height);
}

KEVRA_ROW_KERNEL(ApplyPlaneLut_avx, LutArgs) {
  (void)src;
  (void)srcPitch;
  sathue::PlaneRows<sathue::O128>(dst, dstPitch, params, width, height);
}

KEVRA_ROW_KERNEL(AdjustPacked422_avx, LutArgs) {
  (void)src;
  (void)srcPitch;
  sathue::PackedRows<sathue::O128>(dst, dstPitch, params, width, height);
}

}  // namespace sathue
