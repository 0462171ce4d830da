#pragma once
// A caller of the real door binary on a line the test makes (a
// pseudo-terminal pair for a serial port, a socket pair for a board's
// socket): the door runs in a child with a door32.sys naming its end of the
// line; the test reads what it sends, answering its question for the
// screen's size as an 80x25 terminal, types, hangs up and waits for it.
// Also a loopback TCP connection, as a board's telnet socket.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tyx::testing {

// A connected loopback TCP pair: the board's end and the caller's; false
// when the machine has no loopback.
bool LoopbackPair(int& board, int& caller);

class DoorCaller {
 public:
  // Starts the door (the tyx-apply at `binary`) with `doorFd` as its line
  // (comm type 1 serial, 2 socket); closes doorFd here, keeps callerFd as
  // the caller's end.
  // `fileSizeLimit` (bytes, when >= 0) is the door's RLIMIT_FSIZE.
  DoorCaller(const std::string& binary, const std::filesystem::path& work, int commType, int doorFd, int callerFd,
             long fileSizeLimit = -1);
  ~DoorCaller();
  DoorCaller(const DoorCaller&) = delete;
  DoorCaller& operator=(const DoorCaller&) = delete;

  // Reads until `done` holds for what came so far, or `limit` passes.
  bool ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit);
  bool ReadUntilText(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Reads until nothing came for `quiet`.
  void ReadUntilQuiet(std::chrono::milliseconds quiet);
  // Writes all of bytes, reading meanwhile so the door never waits on us.
  void Type(std::string_view bytes);
  // Writes until the line takes nothing more (the kernel's queues are
  // full), with what the door sent read, so a hang-up now finds the
  // caller's bytes still queued; false when the line never filled.
  bool FillLine();
  // The caller goes: their end of the line is closed.
  void HangUp();
  // The door's exit code once it ended by itself within `limit` (128 + the
  // signal that ended it); -1 when it was still running then (it is killed).
  int WaitForExit(std::chrono::milliseconds limit);
  // Sends the door a signal.
  void Signal(int signal) const;
  // The door's peak resident memory in kilobytes (while it runs).
  long PeakKilobytes() const;
  // The processor time the door has used so far, or in all once it exited.
  double ProcessorSeconds() const;
  // Waits for the first question of the questionnaire: "a" at the menu,
  // then until its fade-in stops.
  void StartQuestionnaire();

  const std::string& Received() const { return received_; }
  std::size_t Received(std::string_view text) const;  // how often text came

 private:
  bool ReadSome(int timeoutMs);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string received_;
  bool answered_ = false;
  double processorSeconds_ = -1;
};

}  // namespace tyx::testing
