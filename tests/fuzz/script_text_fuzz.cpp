// Feeds arbitrary text to the reader of script calls, against one of the
// filters' signatures (the first byte chooses). A call it accepts has one
// value of the right kind per argument, and written back the way a filter
// writes its call (texts quoted, with \\ and \" escaped) reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "khost/script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kSignatures[] = {"0iiis", "0iis", "0i", "0iii", "0iiiiiiiiiiiiiiiis", "0", "0s", "0ss"};
  if (size == 0) return 0;
  const std::string_view signature = kSignatures[data[0] % (sizeof kSignatures / sizeof kSignatures[0])];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<khost::ScriptValue> values;
  try {
    values = khost::ParseScriptCall(text, "Config", signature);
  } catch (const khost::ScriptTextError&) {
    return 0;
  }
  if (values.size() != signature.size() - 1) std::abort();
  std::string call = "Config(";
  for (size_t i = 0; i < values.size(); ++i) {
    const bool integer = std::holds_alternative<int32_t>(values[i]);
    if (integer != (signature[i + 1] == 'i')) std::abort();
    if (i > 0) call += ", ";
    if (integer) {
      call += std::to_string(std::get<int32_t>(values[i]));
      continue;
    }
    call += '"';
    for (const char c : std::get<std::string>(values[i])) {
      if (c == '\\' || c == '"') call += '\\';
      call += c;
    }
    call += '"';
  }
  call += ')';
  if (khost::ParseScriptCall(call, "Config", signature) != values) std::abort();
  return 0;
}
