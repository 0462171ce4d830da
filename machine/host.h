#pragma once
// A host shows the machine to a person (or to files) and feeds it keys.
// The program reaches its host only at its blocking points: a pause, a wait
// for a key, the bell, and the end of the program. Every call gets the
// machine so the host can show what the program has drawn since the last
// one; between calls the host does nothing with it, since the program runs.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "machine/machine.h"

namespace tyx {

// A host cannot start here (no display, no terminal, a bad key script);
// what() says why. The program exits 64.
class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Host {
 public:
  virtual ~Host() = default;

  // The program pauses until its clock reaches deadlineMs, an absolute time
  // on the program's clock, never earlier than machine.clockMs. Show the
  // picture, put keys and Ctrl-Breaks that arrive meanwhile into
  // machine.keyboard (the console acts on a Ctrl-Break only at its next key
  // read or output), and return once the deadline has passed. The caller
  // then sets machine.clockMs to deadlineMs, so consecutive pauses never
  // drift. A host whose user has gone (a closed window, a hung-up line) may
  // end the program here instead, by throwing ProgramExit.
  virtual void PauseUntil(Machine& machine, std::uint64_t deadlineMs) = 0;

  // The program needs a key and the keyboard holds none. Show the picture
  // (with the cursor when a text mode is shown) and block, without using the
  // CPU, until a key press or a Ctrl-Break is in machine.keyboard. May
  // advance machine.clockMs to the moment the key came; never moves it back.
  // A host that can deliver no more keys (a closed window, a hung-up line, a
  // key script that ran out) ends the program: it may put a Ctrl-Break into
  // the keyboard, or throw ProgramExit.
  virtual void WaitForKey(Machine& machine) = 0;

  // Code 7 was written to the console. Never blocks and never fails.
  virtual void Bell() {}

  // True when the process's standard output is the very screen this host
  // shows (a terminal host on its own terminal): then the program's last
  // words belong on the console, not on standard output.
  virtual bool OwnsStandardOutput() const { return false; }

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
  // sure lastLine stays readable for the user. Called once per session, and
  // must not throw. The process need not end afterwards: a web page stays
  // open and may start a new session on the same host.
  virtual void Finish(Machine& machine, int exitCode, const std::string& lastLine) = 0;
};

}  // namespace tyx
