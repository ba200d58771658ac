/*
 * Hands out this file's own internal-linkage copy of the shared 16-byte blend table.
 */
#include "filters/ivtc/ivtc/kernels/deinterlace/vector128.h"

const ivtc::BlendKernels& ivtc::BlendKernels_sse2() { return k128; }
