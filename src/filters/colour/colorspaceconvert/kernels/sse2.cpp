#include "filters/colour/colorspaceconvert/kernels/vector128.h"

const csc::RowKernels& csc::Kernels_sse2() { return k128; }
