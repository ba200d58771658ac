/*
 * Parses one filter call written as text, such as name(1, "two"), into typed values and checks
 * them against the filter's signature. The reader moves a single position forward through the text
 * and accepts integers and quoted texts without knowing which is expected. Only after the whole
 * call has parsed are the number of arguments and then their types compared, so a syntax error is
 * reported before a type error. Failures leave as ScriptTextError, with arguments counted from 1
 * and named where names are known.
 */
#include "khost/script_text.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace khost {
namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string KindList(std::string_view kinds) {
  std::string list;
  for (const char k : kinds) {
    if (!list.empty()) list += ", ";
    list += k == 'i' ? "integer" : k == 's' ? "text" : std::string(1, k);
  }
  return list;
}

// Empty names between commas are kept so that positions still match the arguments: "a,,b" gives
// three entries. A trailing comma adds none. The views point into names, which must outlive the
// list.
std::vector<std::string_view> SplitNames(std::string_view names) {
  std::vector<std::string_view> list;
  while (!names.empty()) {
    const size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    list.push_back(name);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return list;
}

// "(integer, text)", or with the names "(mode: integer, range_file: text)".
std::string KindList(std::string_view kinds, std::string_view names) {
  const std::vector<std::string_view> named = SplitNames(names);
  // Names that do not match the kinds one for one could label the wrong argument, so they are
  // dropped altogether.
  if (named.size() != kinds.size()) return "(" + KindList(kinds) + ")";
  std::string list;
  for (size_t i = 0; i < kinds.size(); ++i)
    list += (i == 0 ? "" : ", ") + std::string(named[i]) + ": " + KindList(kinds.substr(i, 1));
  return "(" + list + ")";
}

// Holds views, not copies, so the text, method and names must outlive the reader.
class Reader {
 public:
  Reader(std::string_view text, std::string_view method, std::string_view names)
      : text_(text), method_(method), names_(names) {}

  std::vector<ScriptValue> Call() {
    SkipSpace();
    size_t start = at_;
    while (at_ < text_.size() && NameChar(text_[at_])) ++at_;
    const std::string_view name = text_.substr(start, at_ - start);
    if (name.empty()) Fail("expected " + std::string(method_) + "(...)");
    if (name != method_) Fail("unknown method '" + std::string(name) + "' (the filter's method is " +
                              std::string(method_) + ")");
    SkipSpace();
    if (!Take('(')) Fail("expected '(' after " + std::string(method_));
    std::vector<ScriptValue> values;
    SkipSpace();
    // An immediate ')' is the only way to have no arguments. After a comma a value is required, so
    // f(1,) fails with argument 2 missing.
    if (!Take(')')) {
      for (;;) {
        values.push_back(Value(static_cast<int>(values.size()) + 1));
        SkipSpace();
        if (Take(')')) break;
        if (!Take(',')) {
          if (at_ >= text_.size()) Fail("missing ')' at the end");
          Fail("expected ',' or ')' after argument " + std::to_string(values.size()) + " of " +
               std::string(method_));
        }
      }
    }
    SkipSpace();
    // One closing semicolon is optional; a second one counts as unexpected text.
    Take(';');
    SkipSpace();
    if (at_ != text_.size()) Fail("unexpected text after ')': '" + std::string(text_.substr(at_)) + "'");
    return values;
  }

 private:
  std::string Argument(int index) const { return ArgumentLabel(static_cast<size_t>(index), method_, names_); }

  ScriptValue Value(int index) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] == ',' || text_[at_] == ')') Fail(Argument(index) + " is missing");
    if (Take('"')) return Text(index);
    const size_t start = at_;
    while (at_ < text_.size() && !Space(text_[at_]) && text_[at_] != ',' && text_[at_] != ')') ++at_;
    const std::string_view written = text_.substr(start, at_ - start);
    std::string_view token = written;
    const bool plus = !token.empty() && token[0] == '+';
    // from_chars does not accept a leading '+', so it is removed first. The error message still
    // quotes the text as written.
    if (plus) token.remove_prefix(1);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    // Parsing into 64 bits lets 3000000000 be recognised as out of range; numbers too long even
    // for that arrive as result_out_of_range and get the same message.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && (v < INT32_MIN || v > INT32_MAX)))
      Fail(Argument(index) + " is out of range (-2147483648 to 2147483647)");
    // Parsing must use up the token, so 1.5 fails at the dot. The last test stops "+-5", which
    // would otherwise pass as -5 once the plus is gone.
    if (ec != std::errc() || end != token.data() + token.size() || token.empty() ||
        (plus && token[0] == '-'))
      Fail(Argument(index) + " is neither an integer nor a quoted text: '" + std::string(written) + "'");
    return static_cast<int32_t>(v);
  }

  std::string Text(int index) {
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      // A backslash escapes only a quote or another backslash. Before anything else it stays as
      // written, so "C:\dir" keeps its backslash.
      if (c == '\\' && at_ < text_.size() && (text_[at_] == '\\' || text_[at_] == '"')) {
        out += text_[at_++];
        continue;
      }
      out += c;
    }
    Fail(Argument(index) + " is a text without its closing quote");
  }

  // Moves on only when the character matches, so callers can probe for optional characters.
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void SkipSpace() {
    while (at_ < text_.size() && Space(text_[at_])) ++at_;
  }
  [[noreturn]] static void Fail(const std::string& message) { throw ScriptTextError(message); }

  std::string_view text_;
  std::string_view method_;
  std::string_view names_;
  size_t at_ = 0;
};

}  // namespace

// index counts from 1. An index without a name gives just "argument 2 of f"; with one, "argument 2
// (mode) of f".
std::string ArgumentLabel(size_t index, std::string_view method, std::string_view names) {
  const std::vector<std::string_view> named = SplitNames(names);
  const std::string name = index >= 1 && index <= named.size() ? " (" + std::string(named[index - 1]) + ")" : "";
  return "argument " + std::to_string(index) + name + " of " + std::string(method);
}

std::vector<ScriptValue> ParseScriptCall(std::string_view text, std::string_view method, std::string_view signature,
                                         std::string_view names) {
  // The first character of the signature is not an argument kind, so "xis" leaves "is". substr(1)
  // would throw on an empty signature, hence the test.
  const std::string_view kinds = signature.empty() ? signature : signature.substr(1);
  std::vector<ScriptValue> values = Reader(text, method, names).Call();
  if (values.size() != kinds.size())
    throw ScriptTextError(std::string(method) + " takes " + std::to_string(kinds.size()) + " argument" +
                          (kinds.size() == 1 ? "" : "s") + " " + KindList(kinds, names) + ", " +
                          std::to_string(values.size()) + " given");
  for (size_t i = 0; i < kinds.size(); ++i) {
    const std::string argument = ArgumentLabel(i + 1, method, names);
    // The counts are known to be equal here, so indexing values by the kinds stays in range.
    if (kinds[i] == 'i' && !std::holds_alternative<int32_t>(values[i]))
      throw ScriptTextError(argument + " must be an integer");
    if (kinds[i] == 's' && !std::holds_alternative<std::string>(values[i]))
      throw ScriptTextError(argument + " must be a text");
    if (kinds[i] != 'i' && kinds[i] != 's')
      throw ScriptTextError(argument + " has a type this host cannot pass ('" + std::string(1, kinds[i]) + "')");
  }
  return values;
}

}  // namespace khost
