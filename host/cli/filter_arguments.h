// The names of each filter's script arguments, in the order its Config call
// takes them: what --list prints beside the signature. A filter missing here
// is listed by its signature alone.
#pragma once

#include <string_view>

namespace kevra_run {

struct FilterArguments {
  std::string_view filter;     // the display name's part before " v"
  std::string_view arguments;  // comma-separated, as the README's sections name them
};

inline constexpr FilterArguments kFilterArguments[] = {
    {"Deinterlace", "mode, file_mode, threads, range_file"},
    {"FieldShift", "mode, file_mode, range_file"},
    {"Cross-Conversion Correction", "phase"},
    {"RemoveFrames", "offset, removed, period"},
    {"IVTC",
     "output mode, telecine threshold, output filtering and Y only, output filter threshold, deinterlace threshold, "
     "invert polarity, lines removed, deinterlace mode, disable deinterlace, blend anime, trilinear, disable zero "
     "mode, disable map filtering, stable sequence, manual mode, MT, range file"},
    {"IVTC Manual", "inverse polarity, output mode, range file"},
    {"WideSreen", "top, bottom"},
    {"ChromaShift",
     "Cb across, Cb left, Cb pixels, Cr across, Cr left, Cr pixels, Cb vertical, Cb up, Cb rows, Cr vertical, Cr up, Cr rows"},
    {"AddBorder", "top, bottom, left, right, red, green, blue"},
    {"AutoYUY2", "output format, convert mode, threshold, MT"},
    {"ColorSpaceConvert", "input, output, input full, output full, MT"},
    {"Median",
     "radius Y, radius Cb, radius Cr, threshold Y, threshold Cb, threshold Cr, test, window, interlace, disable Y, "
     "disable Cb, disable Cr, MT"},
    {"RGBConvert", "matrix, full range, output, autodetect, MT"},
    {"Sat/Hue/Bright/Contr",
     "saturation, hue, brightness, contrast, black and white, full range, range mode, matrix, MT, automatic"},
};

inline std::string_view ArgumentNames(std::string_view filter) {
  for (const FilterArguments& f : kFilterArguments)
    if (f.filter == filter) return f.arguments;
  return {};
}

}  // namespace kevra_run
