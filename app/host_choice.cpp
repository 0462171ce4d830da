/*
 * Turns the options into a running host or a HostUnavailable whose text is meant for the user.
 * Only the headless choice yields a host here. Its key script comes from the options or a file and
 * is parsed before the host is built, so a bad script ends the start early.
 */
#include "app/host_choice.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/hosts/headless/headless_host.h"

namespace tyx {

namespace {

std::unique_ptr<Host> StartHeadless(const Options& options) {
  HeadlessOptions headless;
  std::string script;
  if (options.keys) {
    script = *options.keys;
  } else {
    // Needs keysFile set whenever keys is not.
    std::ifstream file(*options.keysFile, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A failed open marks file itself; an empty file marks only text, so it passes as an empty
    // script.
    if (!file) throw HostUnavailable("cannot read the key script file " + *options.keysFile);
    script = text.str();
  }
  try {
    headless.script = ParseKeyScript(script);
  } catch (const KeyScriptError& error) {
    throw HostUnavailable(error.what());
  }
  if (options.snapshots) {
    std::error_code error;
    std::filesystem::create_directories(*options.snapshots, error);
    // The error code is ignored: what counts is that a folder stands there afterwards, so an
    // existing one is accepted.
    if (!std::filesystem::is_directory(*options.snapshots)) {
      throw HostUnavailable("cannot make the snapshot folder " + *options.snapshots);
    }
    headless.snapshotDirectory = *options.snapshots;
  }
  headless.realTime = options.realTime;
  return std::make_unique<HeadlessHost>(std::move(headless));
}

}  // namespace

std::unique_ptr<Host> StartHost(const Options& options) {
  switch (options.display) {
    case DisplayChoice::Headless:
      return StartHeadless(options);
    case DisplayChoice::Window:
      throw HostUnavailable("this build has no window host; run with --display=headless");
    case DisplayChoice::Terminal:
      throw HostUnavailable("this build has no terminal host; run with --display=headless");
    case DisplayChoice::Automatic:
      break;
  }
  throw HostUnavailable("no window or terminal host is available in this build; run with --display=headless --keys=SCRIPT");
}

}  // namespace tyx
