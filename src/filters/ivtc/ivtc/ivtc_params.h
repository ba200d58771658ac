#pragma once

#include <cstdint>

namespace ivtc {

namespace IVTCOutputMode {
inline constexpr uint8_t Progressive = 1;
inline constexpr uint8_t StableTelecine = 2;
}  // namespace IVTCOutputMode

namespace IVTCDeinterlaceMode {
inline constexpr uint8_t Smart = 1;     // only where the comb map says
inline constexpr uint8_t Standard = 2;  // the field blend over the whole frame
}  // namespace IVTCDeinterlaceMode

#pragma pack(push, 1)
struct IVTCParams {
  uint8_t outputFiltering = 0;       // deinterlace every woven output frame
  uint8_t invertPolarity = 0;        // the top field is each frame's first
  uint8_t stableSequence = 0;        // keep a found pulldown phase across groups
  uint8_t disableDeinterlace = 1;    // leave frames combed that the plan cannot repair
  uint8_t blendAnime = 0;            // doubles the motion tolerance
  uint8_t trilinear = 0;             // field blend: 0 bilinear, 1 trilinear
  uint8_t yOnly = 1;                 // output filtering on luma only
  uint8_t disableZeroMode = 0;       // comb-sum factor 0.9 instead of 0.7
  uint8_t disableMapFiltering = 0;   // smart deinterlacing without the map filter
  uint8_t manualMode = 0;            // follow the range file where it has ranges
  uint8_t mt = 1;                    // the thread pool
  uint8_t outputMode = IVTCOutputMode::Progressive;
  uint8_t telecineThreshold = 15;    // comb threshold of the analysis
  uint8_t outputFilterThreshold = 4;
  uint8_t deinterlaceThreshold = 25;
  uint8_t linesRemoved = 0;          // field lines left out of the analysis at each end
  uint8_t deinterlaceMode = IVTCDeinterlaceMode::Smart;
  char path[1024] = {};              // the manual range file
};
#pragma pack(pop)
static_assert(sizeof(IVTCParams) == 1041);

}  // namespace ivtc
