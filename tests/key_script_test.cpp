/*
 * Runs ParseKeyScript over short scripts and checks the tokens it returns or the KeyScriptError it
 * throws. The first test looks at the keys alone, the second at delays, breaks and snapshots, and
 * the third at the messages for scripts that must be refused.
 */
#include <gtest/gtest.h>

#include "hosts/headless/key_script.h"

namespace tyx {
namespace {

// Keeps just the key of each token; kind, delay and snapshot name are lost, so scripts that use
// those are checked on the tokens themselves.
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
  // A doubled opening brace stands for one brace, while a lone closing brace stands for itself.
  // Line ends give no key, so a script can be spread over lines.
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

TEST(KeyScript, WaitsBreaksAndSnapshots) {
  // Waits make no tokens of their own: they add up and go to the next token, so 100 and 50 give
  // the break 150 ms. A wait of 0 still sets a delay, which differs from having none.
  const auto tokens = ParseKeyScript("a{Wait:100}{Wait:50}{Break}{Snap:menu-1}{Wait:0}b");
  // Stops the test on a wrong count, since the lines below index up to tokens[3].
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_FALSE(tokens[0].delayMs);
  EXPECT_EQ(tokens[1].kind, ScriptToken::Kind::Break);
  EXPECT_EQ(tokens[1].delayMs, 150u);
  EXPECT_EQ(tokens[2].kind, ScriptToken::Kind::Snap);
  EXPECT_EQ(tokens[2].snapName, "menu-1");
  EXPECT_FALSE(tokens[2].delayMs);
  EXPECT_EQ(tokens[3].delayMs, 0u);
}

TEST(KeyScript, BadScriptsSayWhatIsWrong) {
  struct Case {
    const char* script;
    const char* message;
  };
  // Each message is a fragment that the full error text must contain. Positions count from 1, so
  // the brace after "ab" is character 3.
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
      {"\xFF", "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyScript(c.script);
      // Reached only when the script was accepted without an exception.
      ADD_FAILURE() << "accepted " << c.script;
    } catch (const KeyScriptError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.script << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace tyx
