/*
 * Defines the two dialects of the frame-range grammar. Each joins its message wordings to the same
 * limits for a range's value, 0 and kLastSequenceCode, and to its own line-buffer size.
 */
#include "filters/ivtc/telecine_ranges.h"

namespace ivtc {

namespace {
constexpr size_t kManualLineBuffer = 1200;
}  // namespace

// The messages are matched by position, so their order must stay. A rewording must keep its %ld
// conversions: two in the overlap text.
const FrameRangeDialect kManualRangeDialect{
    {
        "No file selected!",
        "Unable to open file : ",
        "Error in file on line %ld.",
        "Wrong ITVC seq. in file on line %ld.",
        "Error on frame position in file on line %ld.",
        "No line in file : ",
        "Overlap around lines %ld and %ld.",
        "Too many lines in file on line %ld.",
    },
    0,
    kLastSequenceCode,
    kManualLineBuffer,
};

const FrameRangeDialect kIvtcManualModeRangeDialect{
    {
        "No file selected for manual mode!",
        "Manual mode, unable to open file : ",
        "Error in manual file on line %ld.",
        "Wrong ITVC seq. in manual file on line %ld.",
        "Error on frame position in manual file on line %ld.",
        "No line in file : ",
        "Overlap around lines %ld and %ld.",
        "Too many lines in manual file on line %ld.",
    },
    0,
    kLastSequenceCode,
    kFrameRangeLineBuffer,
};

}  // namespace ivtc
