/*
 * Checks the parser that turns a key script into tokens, the reader that loads such a script from
 * a file, and the escaping that keeps their error messages printable. Good scripts are compared by
 * their keys, or token by token where waits, breaks and snapshots matter. Bad ones must throw
 * KeyScriptError, and ErrorOf turns that exception into text for exact comparison. The size limit
 * is tested last, on strings and on files alike.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hosts/headless/key_script.h"
#include "hosts/headless/key_script_file.h"
#include "machine/escaped_text.h"

namespace tyx {
namespace {

// Drops each token's kind and delay, so it suits scripts made of keys alone.
std::vector<KeyPress> Keys(std::string_view script) {
  std::vector<KeyPress> keys;
  for (const ScriptToken& token : ParseKeyScript(script)) keys.push_back(token.key);
  return keys;
}

TEST(KeyScript, CharactersAndNamesBecomeKeyPresses) {
  using K = KeyPress;
  struct Case {
    const char* script;
    std::vector<KeyPress> keys;
  };
  // Ctrl with a letter gives the letter's place in the alphabet in either case, so s gives 19. The
  // function keys are not one run: F10 is 68 but F11 is 133. Line breaks give no key, which lets a
  // script span lines.
  const Case cases[] = {
      {"aZ ", {K::Plain('a'), K::Plain('Z'), K::Plain(' ')}},
      {"é☺⌂│", {K::Plain(130), K::Plain(1), K::Plain(127), K::Plain(179)}},
      {"{Enter}{Esc}{Backspace}{Tab}", {K::Plain(13), K::Plain(27), K::Plain(8), K::Plain(9)}},
      {"{Ctrl-A}{Ctrl-s}{ctrl-Z}", {K::Plain(1), K::Plain(19), K::Plain(26)}},
      {"{Code:0}{Code:255}", {K::Plain(0), K::Plain(255)}},
      {"{{x", {K::Plain('{'), K::Plain('x')}},
      {"}", {K::Plain('}')}},
      {"{F1}{F10}{F11}{F12}", {K::Extended(59), K::Extended(68), K::Extended(133), K::Extended(134)}},
      {"{Up}{Down}{Left}{Right}", {K::Extended(72), K::Extended(80), K::Extended(75), K::Extended(77)}},
      {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
       {K::Extended(71), K::Extended(79), K::Extended(73), K::Extended(81), K::Extended(82), K::Extended(83)}},
      {"a\nb\r\n", {K::Plain('a'), K::Plain('b')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.script), c.keys) << c.script;
}

// Waits make no tokens of their own. They add up on the next token, so 100 + 50 gives the Break
// 150, and the sum is used up there: the snapshot after it has no delay.
TEST(KeyScript, WaitsBreaksAndSnapshots) {
  const auto tokens = ParseKeyScript("a{Wait:100}{Wait:50}{Break}{Snap:menu-1}{Wait:0}b");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_FALSE(tokens[0].delayMs);
  EXPECT_EQ(tokens[1].kind, ScriptToken::Kind::Break);
  EXPECT_EQ(tokens[1].delayMs, 150u);
  EXPECT_EQ(tokens[2].kind, ScriptToken::Kind::Snap);
  EXPECT_EQ(tokens[2].snapName, "menu-1");
  EXPECT_FALSE(tokens[2].delayMs);
  EXPECT_EQ(tokens[3].delayMs, 0u);
}

// Positions count from 1 and point at the opening brace of a bad name, so the fault in ab{Nope} is
// at character 3. A second opening brace inside a name counts as a missing closing one, and a wait
// at the end is refused because no token is left to carry it.
TEST(KeyScript, BadScriptsSayWhatIsWrong) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"ab{Nope}", "character 3 (\"{Nope}\"): unknown key name"},
      {"{Enter", "without its closing brace"},
      {"{Ent{er}", "without its closing brace"},
      {"{Code:256}", "{Code:N} needs a number from 0 to 255"},
      {"{Code:x}", "{Code:N}"},
      {"{Wait:-1}a", "{Wait:MS}"},
      {"a{Wait:10}", "{Wait} has no key after it"},
      {"{Snap:../x}", "{Snap:NAME}"},
      {"{Snap:}", "{Snap:NAME}"},
      {"{Enter:1}", "unknown key name"},
      {"€", "no code page 437 code"},
      {"\t", "no code page 437 code"},
      {"ab\xFF", "character 3 (\"\\xff\"): byte 3 (\\xff) is not valid UTF-8"},
      {"\xE2\x82{Enter}", "character 1 (\"\\xe2\\x82{Enter}\"): byte 1 (\\xe2) is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyScript(c.script);
      ADD_FAILURE() << "accepted " << c.script;
    } catch (const KeyScriptError& error) {
      // Just a part of each message is matched; the tests through ErrorOf compare whole messages.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.script << ": " << error.what();
    }
  }
}

// Returns a plain word when the script parses, so a comparison with the expected message fails
// readably.
std::string ErrorOf(std::string_view script) {
  try {
    ParseKeyScript(script);
  } catch (const KeyScriptError& error) {
    return error.what();
  }
  return "accepted";
}

// The first message quotes 12 bytes from the fault on and stops before the D, so a long script
// does not flood the message.
TEST(KeyScript, MessagesQuoteTheScriptWithEveryUnprintableByteEscaped) {
  // What would clear the terminal and turn it red, and a NUL that would cut
  // the message short.
  EXPECT_EQ(ErrorOf("a\xff\x1b[2J\x1b[31mRED"),
            "key script, character 2 (\"\\xff\\x1b[2J\\x1b[31mRE\"): byte 2 (\\xff) is not valid UTF-8");
  // The explicit length keeps the NUL and the b; built from the literal alone, the string would
  // end after the a.
  EXPECT_EQ(ErrorOf(std::string("a\0b", 3)), "key script, character 2 (\"\\x00b\"): has no code page 437 code");
  EXPECT_EQ(ErrorOf("x{No\x1b[2J\x07}"), "key script, character 2 (\"{No\\x1b[2J\\x07}\"): unknown key name");
  // These two bytes are valid UTF-8 for a C1 control, so the complaint is about the missing code,
  // not the encoding. The literal is split because a hex escape would swallow the digit 1 after
  // it.
  EXPECT_EQ(ErrorOf("\xC2\x9B" "1m"), "key script, character 1 (\"\\xc2\\x9b1m\"): has no code page 437 code");
}

// Whatever is not printable is written byte by byte as lower-case hex, even when the bytes form a
// valid character. The last case guards the edges of the escaped ranges: U+202F comes right after
// the right-to-left override, U+202E, and must stay as it is.
TEST(EscapedText, KeepsPrintableTextAndEscapesEverythingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text: a{Enter}", "plain text: a{Enter}"},
      {"caf\xC3\xA9 \xE2\x98\xBA", "caf\xC3\xA9 \xE2\x98\xBA"},    // printable UTF-8 stays
      {"\x1B[2J\x07\x7F", "\\x1b[2J\\x07\\x7f"},                     // C0 and DEL
      {"\xC2\x9B" "31m", "\\xc2\\x9b31m"},                            // C1, in UTF-8
      {std::string("a\0b", 3), "a\\x00b"},                             // NUL
      {"\xFF\xC3", "\\xff\\xc3"},                                      // not UTF-8, or cut short
      {"C:\\dir \"x\"", "C:\\\\dir \\\"x\\\""},                    // the escape characters themselves
      {"line\nbreak\ttab", "line\\x0abreak\\x09tab"},
      // Invisible characters that change how the text around them reads.
      {"\xEF\xBB\xBF" "2", "\\xef\\xbb\\xbf2"},                 // a byte-order mark
      {"gpj.\xE2\x80\xAE" "exe", "gpj.\\xe2\\x80\\xaeexe"},    // right-to-left override
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9", "a\\xe2\\x81\\xa6b\\xe2\\x81\\xa9"},  // an isolate and its end
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},  // line, paragraph separator
      {"a\xE2\x80\x8B" "b\xC2\xAD", "a\\xe2\\x80\\x8bb\\xc2\\xad"},  // zero width space, soft hyphen
      {"\xF3\xA0\x80\x81", "\\xf3\\xa0\\x80\\x81"},                 // a language tag
      {"a\xE2\x80\xAF" "b\xE2\x80\xB0", "a\xE2\x80\xAF" "b\xE2\x80\xB0"},  // their printable neighbours stay
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(EscapedText(bytes), shown) << shown;
}

TEST(KeyScript, ScriptsAreBoundedAndFilesReadNoFurther) {
  // Line breaks make no tokens, so the longest script is cheap to build.
  EXPECT_TRUE(ParseKeyScript(std::string(kKeyScriptMaxBytes, '\n')).empty());
  // The limit itself is allowed and one byte more is refused.
  EXPECT_NE(ErrorOf(std::string(kKeyScriptMaxBytes + 1, '\n')).find("longer than 1048576 bytes (1 MiB)"),
            std::string::npos);

  const auto path = std::filesystem::temp_directory_path() / ("tyx-test-keys-" + std::to_string(::getpid()));
  // The line breaks and the two bytes of the last line add up to exactly the limit. The temporary
  // stream closes at the end of the statement, so the file is complete before it is read.
  std::ofstream(path, std::ios::binary) << std::string(kKeyScriptMaxBytes - 2, '\n') << "q\n";
  EXPECT_EQ(ReadKeyScriptFile(path.string()).size(), kKeyScriptMaxBytes);
  // One more byte takes the same file over the limit.
  std::ofstream(path, std::ios::app) << "q";
  const std::pair<std::string, std::string> refused[] = {
      {path.string(), "it is longer than 1048576 bytes"},
      {"/dev/zero", "it is longer than 1048576 bytes"},  // endless
      {"/nonexistent/\x1b[2J", "\"/nonexistent/\\x1b[2J\": No such file or directory"},
      {"/", "\"/\": Is a directory"},
  };
  // The endless device shows that the reader has to stop at the limit by itself, since waiting for
  // the end of the file would never return.
  for (const auto& [file, message] : refused) {
    try {
      ReadKeyScriptFile(file);
      ADD_FAILURE() << "read " << file;
    } catch (const KeyScriptError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tyx
