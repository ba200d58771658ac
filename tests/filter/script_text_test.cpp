// Script-call text read back against a signature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "khost/script_text.h"

namespace {

using khost::ParseScriptCall;
using khost::ScriptTextError;
using khost::ScriptValue;
using V = std::vector<ScriptValue>;

// A call that must parse. The signature is a leading 0 followed by one letter per argument, i for
// an integer and s for a text, so "0" alone takes none.
struct Good {
  const char* text;
  const char* signature;
  V values;
};

TEST(ScriptText, ReadsWhatWriteScriptCallWrites) {
  // The texts pass through C++ escaping first and the parser's after that. In the a\b case the
  // parser sees one backslash, then four: the single one stays and the four become two. Commas and
  // brackets inside quotes do not end an argument.
  const Good cases[] = {
      {"Config(4, 0, 1, \"\")", "0iiis", V{4, 0, 1, std::string()}},
      {"Config(3, 1 , 5)", "0iii", V{3, 1, 5}},
      {"  Config ( -7,+2,  -2147483648 ,2147483647 ) ;", "0iiii", V{-7, 2, INT32_MIN, INT32_MAX}},
      {"Config()", "0", V{}},
      {"Config(1, 2, \"C:\\\\clips\\\\ranges.txt\")", "0iis", V{1, 2, std::string("C:\\clips\\ranges.txt")}},
      {"Config(1, 2, \"say \\\"hi\\\", then, go)\")", "0iis", V{1, 2, std::string("say \"hi\", then, go)")}},
      // A lone backslash before another character stays as it is.
      {"Config(0, 0, \"a\\b\\\\\\\\c\")", "0iis", V{0, 0, std::string("a\\b\\\\c")}},
      {"Config(0, 0, \"  spaced  \")", "0iis", V{0, 0, std::string("  spaced  ")}},
  };
  for (const Good& c : cases) {
    // Names the script text in any failure, since all cases share one loop.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.values, ParseScriptCall(c.text, "Config", c.signature));
  }
}

// A call that must be refused, with the exact message expected.
struct Bad {
  const char* text;
  const char* signature;
  const char* message;
};

TEST(ScriptText, NamesTheArgumentThatDoesNotFit) {
  // Arguments are counted from 1 in the messages. 2147483648 is one above the largest 32-bit
  // value, and the twenty-digit number exceeds 64 bits as well, yet both must be reported as out
  // of range. In the "ends in" case the backslash escapes the last quote, so the text never
  // closes.
  const Bad cases[] = {
      {"Config(1, 2, 3)", "0iis", "argument 3 of Config must be a text"},
      {"Config(\"1\", 2)", "0ii", "argument 1 of Config must be an integer"},
      {"Config(1, 2)", "0iiis", "Config takes 4 arguments (integer, integer, integer, text), 2 given"},
      {"Config(1, 2, 3)", "0i", "Config takes 1 argument (integer), 3 given"},
      {"Config(1)", "0", "Config takes 0 arguments (), 1 given"},
      {"Config(1, , 3)", "0iii", "argument 2 of Config is missing"},
      {"Config(1, 2x, 3)", "0iii", "argument 2 of Config is neither an integer nor a quoted text: '2x'"},
      {"Config(1.5)", "0i", "argument 1 of Config is neither an integer nor a quoted text: '1.5'"},
      {"Config(+-1)", "0i", "argument 1 of Config is neither an integer nor a quoted text: '+-1'"},
      {"Config(2147483648)", "0i", "argument 1 of Config is out of range (-2147483648 to 2147483647)"},
      {"Config(-99999999999999999999)", "0i", "argument 1 of Config is out of range (-2147483648 to 2147483647)"},
      {"Config(1, \"open)", "0is", "argument 2 of Config is a text without its closing quote"},
      {"Config(1, \"ends in \\\")", "0is", "argument 2 of Config is a text without its closing quote"},
      {"Config(1 2)", "0ii", "expected ',' or ')' after argument 1 of Config"},
      {"Config(1", "0i", "missing ')' at the end"},
      {"Config 1", "0i", "expected '(' after Config"},
      {"(1)", "0i", "expected Config(...)"},
      {"Setup(1)", "0i", "unknown method 'Setup' (the filter's method is Config)"},
      {"Config(1) x", "0i", "unexpected text after ')': 'x'"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseScriptCall(c.text, "Config", c.signature);
      // Reached only when nothing was thrown. It records the failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const ScriptTextError& e) {
      // Compares the characters, not the pointers, and the whole message has to match.
      EXPECT_STREQ(c.message, e.what());
    }
  }
}

}  // namespace
