/*
 * Registers options so loosely that a bare or repeated one still parses, then lets TakeValue judge
 * the collected uses and word the complaint.
 */
#include "cli/option_values.h"

#include <CLI/CLI.hpp>

namespace tyx {

CLI::Option* AddValueOption(CLI::App& app, const std::string& names, OptionValues& values, const std::string& valueName,
                            const std::string& description) {
  return app.add_option(names, values, description)
      ->type_name(valueName)
      ->expected(0, 1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::string TakeValue(const OptionValues& values, const std::string& option, const std::string& valueName,
                      std::optional<std::string>& value) {
  if (values.empty()) return {};
  if (values.size() > 1) return option + " is given more than once";
  if (values.front().empty()) return option + " needs a value: " + option + "=" + valueName;
  // Set on success only. An absent option also returns an empty reason, so callers must test the
  // optional itself.
  value = values.front();
  return {};
}

}  // namespace tyx
