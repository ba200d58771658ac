// Script-call text such as `Config(4, 0, 1, "C:\\clips\\ranges.txt")`, read
// back into argument values against a method's signature.
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "khost/host.h"

namespace khost {

struct ScriptTextError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// `signature` as the script object gives it: a result character, then 'i' for
// each integer and 's' for each text. Texts are double-quoted with `\\` for a
// backslash and `\"` for a quote. Throws ScriptTextError naming the argument.
std::vector<ScriptValue> ParseScriptCall(std::string_view text, std::string_view method, std::string_view signature);

}  // namespace khost
