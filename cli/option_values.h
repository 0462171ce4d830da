#pragma once
// How every value option is read: each use is collected, so a missing value,
// a repeated option or a wrong word gets a message in words from us rather
// than the parser's own.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tyx {

using OptionValues = std::vector<std::string>;

// An option that takes one value, named valueName in --help.
CLI::Option* AddValueOption(CLI::App& app, const std::string& names, OptionValues& values, const std::string& valueName,
                            const std::string& description);

// An option's one value, or the reason it has none. Empty reason: fine.
std::string TakeValue(const OptionValues& values, const std::string& option, const std::string& valueName,
                      std::optional<std::string>& value);

inline bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The choice a name stands for (in any case), if it is one of `choices`.
template <typename Choice>
std::optional<Choice> Choose(const std::string& name, const std::vector<std::pair<const char*, Choice>>& choices) {
  for (const auto& [choiceName, choice] : choices) {
    if (SameName(name, choiceName)) return choice;
  }
  return std::nullopt;
}

}  // namespace tyx
