/*
 * Exposes the 16-byte vector kernel table; its automatic and test entries stay null.
 */
#include "frame/kernels/upsample420/vector128.h"

const upsample420::UpsampleKernels& upsample420::Upsample_sse2() { return k128; }
