/*
 * Turns key script text into the list of tokens a host plays. Parser::Run reads one character at a
 * time: a plain character becomes a key by its code page 437 code, and a brace goes to
 * ParseBraced. A {Wait:MS} makes no token; its time collects in pendingDelay_ until Emit puts it
 * on the next token. Errors leave through Fail as a KeyScriptError that names the character where
 * the token started, so tokenIndex_ must be set before anything can fail.
 */
#include "hosts/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "machine/cp437.h"
#include "machine/escaped_text.h"
#include "machine/pc_keys.h"

namespace tyx {

namespace {

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values other than EOF.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12x" stops early, and "-1", "+1" and values too large for
  // 64 bits are refused as well.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

bool ValidSnapName(std::string_view name) {
  // Names become file names in the snapshot folder: no paths, no hidden files.
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (const char ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_' && ch != '.') return false;
  }
  return true;
}

// Good for one Run, which moves the tokens out. It holds only a view of the script, so the text
// must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view script) : script_(script) {}

  std::vector<ScriptToken> Run() {
    while (pos_ < script_.size()) {
      const std::size_t start = pos_;
      tokenIndex_ = ++charIndex_;
      char32_t cp = 0;
      if (!DecodeUtf8(script_, pos_, cp)) {
        Fail("byte " + std::to_string(start + 1) + " (" + EscapedText(script_.substr(start, 1)) +
                 ") is not valid UTF-8",
             start);
      }
      // Line breaks type nothing but count as characters, and a pending delay lasts across them.
      if (cp == U'\n' || cp == U'\r') continue;
      if (cp == U'{') {
        if (pos_ < script_.size() && script_[pos_] == '{') {
          ++pos_;
          ++charIndex_;
          Emit(Key(KeyPress::Plain('{')));
        } else {
          ParseBraced(start);
        }
        continue;
      }
      const std::optional<std::uint8_t> code = UnicodeToCp437(cp);
      // A zero character is refused in the text itself; {Code:0} is the way to write that code.
      if (!code || cp == 0) Fail("has no code page 437 code", start);
      Emit(Key(KeyPress::Plain(*code)));
    }
    tokenIndex_ = charIndex_;
    // A delay left over at the end has no token to carry it.
    if (pendingDelay_) Fail("{Wait} has no key after it", script_.size());
    return std::move(tokens_);
  }

 private:
  static ScriptToken Key(KeyPress key) {
    ScriptToken token;
    token.key = key;
    return token;
  }

  void Emit(ScriptToken token) {
    token.delayMs = pendingDelay_;
    pendingDelay_.reset();
    tokens_.push_back(std::move(token));
  }

  // The message quotes up to 12 characters of the script from bytePos,
  // escaped, since they may hold anything.
  [[noreturn]] void Fail(const std::string& what, std::size_t bytePos) const {
    // `end` moves by whole characters, so the quote does not cut a valid UTF-8 sequence in two.
    const std::size_t from = std::min(bytePos, script_.size());
    std::size_t end = from;
    for (int characters = 0; characters < 12 && end < script_.size(); ++characters) {
      char32_t ignored = 0;
      DecodeUtf8(script_, end, ignored);
    }
    throw KeyScriptError("key script, character " + std::to_string(tokenIndex_) + " (\"" +
                         EscapedText(script_.substr(from, end - from)) + "\"): " + what);
  }

  void ParseBraced(std::size_t start) {
    const std::size_t close = script_.find('}', pos_);
    if (close == std::string_view::npos) Fail("an opening brace without its closing brace (write {{ for a brace)", start);
    const std::string_view body = script_.substr(pos_, close - pos_);
    for (const char ch : body) {
      // Catches a brace left open before another token: in "{Up{Down}" the first '}' belongs to
      // the second brace, and the error points at the first.
      if (ch == '{' || ch == '\n') Fail("an opening brace without its closing brace (write {{ for a brace)", start);
    }
    pos_ = close + 1;
    // Run has counted the opening brace already. For {Wait:500} at the start, 1 + 8 + 1 makes 10,
    // and the next token is character 11.
    charIndex_ += body.size() + 1;

    const std::size_t colon = body.find(':');
    const std::string_view name = body.substr(0, colon);
    const std::string_view argument = colon == std::string_view::npos ? std::string_view() : body.substr(colon + 1);
    const bool hasArgument = colon != std::string_view::npos;

    if (SameName(name, "Wait") && hasArgument) {
      const auto ms = ParseNumber(argument, 24ULL * 3600 * 1000);
      if (!ms) Fail("{Wait:MS} needs a number of milliseconds up to 86400000", start);
      // Delays in a row add up: {Wait:200}{Wait:300}a puts 500 on the "a". The limit of a day
      // holds for each number, not for the sum. {Wait:0} still sets a delay, which makes the next
      // token timed and not patient.
      pendingDelay_ = pendingDelay_.value_or(0) + *ms;
      return;
    }
    if (SameName(name, "Snap") && hasArgument) {
      if (!ValidSnapName(argument)) Fail("{Snap:NAME} needs a name of letters, digits, '-', '_' and '.'", start);
      ScriptToken token;
      token.kind = ScriptToken::Kind::Snap;
      token.snapName = std::string(argument);
      Emit(std::move(token));
      return;
    }
    if (SameName(name, "Code") && hasArgument) {
      const auto code = ParseNumber(argument, 255);
      if (!code) Fail("{Code:N} needs a number from 0 to 255", start);
      Emit(Key(KeyPress::Plain(static_cast<std::uint8_t>(*code))));
      return;
    }
    // Only the three names above take an argument, so from here on `name` is the whole body.
    // {Wait} without a colon also ends up as an unknown key name.
    if (hasArgument) Fail("unknown key name", start);
    if (SameName(name, "Break")) {
      ScriptToken token;
      token.kind = ScriptToken::Kind::Break;
      Emit(std::move(token));
      return;
    }
    for (const PcPlainKey& key : kPcPlainKeys) {
      if (SameName(name, key.name)) return Emit(Key(KeyPress::Plain(key.code)));
    }
    // The length is tested first, so name[5] exists, and longer names starting with "Ctrl-" go on
    // to the extended keys.
    if (name.size() == 6 && SameName(name.substr(0, 5), "Ctrl-") && std::isalpha(static_cast<unsigned char>(name[5]))) {
      return Emit(Key(KeyPress::Plain(CtrlCode(name[5]))));
    }
    if (const auto scan = ExtendedKeyScanCode(name)) return Emit(Key(KeyPress::Extended(*scan)));
    Fail("unknown key name", start);
  }

  std::string_view script_;
  std::size_t pos_ = 0;
  std::size_t charIndex_ = 0;   // characters read so far
  std::size_t tokenIndex_ = 0;  // where the token being read starts, from 1
  std::optional<std::uint64_t> pendingDelay_;
  std::vector<ScriptToken> tokens_;
};

}  // namespace

std::optional<std::uint8_t> ExtendedKeyScanCode(std::string_view name) {
  for (const PcExtendedKey& key : kPcExtendedKeys) {
    if (SameName(name, key.name)) return key.scanCode;
  }
  return std::nullopt;
}

std::vector<ScriptToken> ParseKeyScript(std::string_view script) {
  // Checked before any parsing; a script of exactly the limit is still accepted.
  if (script.size() > kKeyScriptMaxBytes) {
    throw KeyScriptError("the key script is longer than " + std::to_string(kKeyScriptMaxBytes) +
                         " bytes (1 MiB), the most a key script may hold");
  }
  return Parser(script).Run();
}

}  // namespace tyx
