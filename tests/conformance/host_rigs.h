#pragma once
// Each host as the conformance suite drives it, made inside the child
// process that runs a case: the host, and the person's side of it (keys
// typed ahead, a Ctrl-Break some time into the next wait, going away, and
// what reached them).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "machine/host.h"
#include "tests/conformance/byte_lines.h"

namespace tyx::testing {

class HostRig {
 public:
  virtual ~HostRig() = default;
  virtual Host& host() = 0;
  // Plain ASCII keys typed ahead of the next wait.
  virtual void TypeAhead(const std::string& keys) = 0;
  // A Ctrl-Break `after` into the next wait.
  virtual void BreakAfter(std::chrono::milliseconds after) = 0;
  // The person goes `after` into the next wait (hosts that have a person
  // who can go).
  virtual void GoAfter(std::chrono::milliseconds after) = 0;
  // Everything that reached the person and standard error so far.
  virtual std::string Said() = 0;
  // The line of a byte host; null for the others.
  virtual ByteLine* line() { return nullptr; }
};

struct HostKind {
  std::string name;
  // Made in the child; stallBound is for the byte hosts.
  std::function<std::unique_ptr<HostRig>(std::chrono::milliseconds stallBound)> make;
  // Not empty: why a person cannot go from this host (it has no such end).
  std::string cannotGo;
  // Not empty: why the host has no line that could stall.
  std::string noLine;
};

// The hosts of this build; the window only where `display` names an X
// display (else its reason is in `windowMissing`).
std::vector<HostKind> HostKinds();
// Why the window host cannot be tried here, or empty.
std::string WindowUnavailable();

}  // namespace tyx::testing
