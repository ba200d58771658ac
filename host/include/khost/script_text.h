// Script-call text such as `Config(4, 0, 1, "C:\\clips\\ranges.txt")`, read
// back into argument values against a method's signature.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "khost/host.h"

namespace khost {

struct ScriptTextError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// `signature` as the script object gives it: a result character, then 'i' for
// each integer and 's' for each text. Texts are double-quoted with `\\` for a
// backslash and `\"` for a quote. Throws ScriptTextError naming the argument:
// by its number, and by its name where `names` gives the arguments' names
// (comma-separated, in order).
std::vector<ScriptValue> ParseScriptCall(std::string_view text, std::string_view method, std::string_view signature,
                                         std::string_view names = {});

// "argument 3 of Config", or "argument 3 (threads) of Config" where `names`
// has a third name; `index` counts from 1.
std::string ArgumentLabel(size_t index, std::string_view method, std::string_view names = {});

}  // namespace khost
