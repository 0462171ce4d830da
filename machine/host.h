#pragma once
// A host shows the machine to a person (or to files) and feeds it keys.
// The program reaches its host only at its blocking points: a pause, a wait
// for a key, the bell, and the end of the program. Every call gets the
// machine so the host can show what the program has drawn since the last
// one; between calls the host does nothing with it, since the program runs.
//
// The contract every host keeps:
// - Time: a host reports the time; only the console moves the program's
//   clock (machine.clockMs), and never back. Hosts never write it.
// - Ends: a host never throws. The person going (a hang-up, a closed
//   window, SIGHUP or SIGTERM, a line that took nothing for too long) and
//   the host's own failures are reported as a HostEnd from a wait; the
//   console ends the program with them (ExitFor, machine/program_exit.h).
//   A Ctrl-Break, typed or SIGINT, goes into the keyboard in every host.
// - Standard output is not the host's: see machine/standard_output.h.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "machine/machine.h"
#include "machine/program_exit.h"

namespace tyx {

// A host cannot start here (no display, no terminal, a bad key script);
// what() says why. The program exits 64.
class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a host says when a wait returns.
struct Waited {
  // The program's time when the wait ended, on the host's own measure (the
  // deadline for a pause that ran its course). The console takes it unless
  // it lies behind the clock.
  std::uint64_t nowMs = 0;
  // Not NotEnded: the program ends now, with ExitFor(end, endLine).
  HostEnd end = HostEnd::NotEnded;
  std::string endLine;
};

class Host {
 public:
  virtual ~Host() = default;

  // The program pauses until its clock reaches deadlineMs, an absolute time
  // on the program's clock, never earlier than machine.clockMs. Show the
  // picture, put keys and Ctrl-Breaks that arrive meanwhile into
  // machine.keyboard (the console acts on a Ctrl-Break only at its next key
  // read or output), and return once the deadline has passed. The console
  // then sets the clock to deadlineMs, so consecutive pauses never drift.
  virtual Waited PauseUntil(Machine& machine, std::uint64_t deadlineMs) = 0;

  // The program needs a key and the keyboard holds none. Show the picture
  // (with the cursor when a text mode is shown) and block, without using the
  // CPU, until a key press or a Ctrl-Break is in machine.keyboard; report
  // the moment it came. A host that can deliver no more keys (a closed
  // window, a hung-up line, a key script that ran out) reports its end.
  virtual Waited WaitForKey(Machine& machine) = 0;

  // Code 7 was written to the console. Never blocks and never fails: a
  // line that cannot take it now drops it.
  virtual void Bell() {}

  // The process's exit code for a program that ended with programCode,
  // asked once Finish has run: a host whose own output failed (a snapshot
  // that could not be written) says so here.
  virtual int ExitCode(int programCode) const { return programCode; }

  // The program has ended with exitCode; it runs no more on this machine.
  // lastLine is the line that ended it ("^C", the graphics error, the
  // runtime error), empty after a normal end and when the line already
  // went to standard output and standard error is that same terminal or
  // file (a copy there would show it twice). Show the final picture,
  // restore whatever the host changed (terminal modes, windows) and make
  // sure lastLine stays readable for the user. Must not throw; a second
  // call in the same session does nothing. The process need not end
  // afterwards: a web page stays open and may start a new session on the
  // same host.
  virtual void Finish(Machine& machine, int exitCode, const std::string& lastLine) = 0;
};

}  // namespace tyx
