/*
 * Runs the shared 128-bit RGB32 rows in place; the source arguments go unused.
 */
#include "filters/colour/sathue/kernels/forms.h"

KEVRA_ROW_KERNEL(AdjustRgb32_avx, RgbArgs) {
  (void)src;
  (void)srcPitch;
  sathue::AdjustRgbRows(dst, dstPitch, *params.tables, width, height);
}
