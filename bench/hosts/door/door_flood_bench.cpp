// What a flooding caller costs the door, over a loopback TCP connection
// like a board's: 40 MB of letters at the menu and at the questionnaire's
// first prompt, and 10 MB inside a telnet subnegotiation that never ends.
// For each: the door's processor time per megabyte (goal under 0.1 s at
// the menu and at a prompt), its peak resident memory (VmHWM; goal under
// 16 MB), and how long after the caller hung up, with the kernel's queues
// full, the door ended (goal under a second). The door measured is the
// built one, or the tyx-apply given as the first argument (to compare
// with an older build).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/hosts/door/door_caller.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

int Flood(const std::string& binary, const char* what, bool atPrompt, const std::string& opening, std::size_t bytes) {
  const fs::path work = fs::temp_directory_path() / ("tyx-flood-bench-" + std::to_string(getpid()));
  fs::remove_all(work);
  int board = -1, caller = -1;
  if (!tyx::testing::LoopbackPair(board, caller)) {
    std::perror("loopback");
    return 1;
  }
  tyx::testing::DoorCaller door(binary, work, 2, board, caller);
  if (!door.ReadUntilText("Quit", std::chrono::seconds(20))) {
    std::fprintf(stderr, "%s: the door drew no menu\n", what);
    return 1;
  }
  if (atPrompt) door.StartQuestionnaire();
  const double processorBefore = door.ProcessorSeconds();
  const auto started = Clock::now();
  door.Type(opening);
  const std::string chunk(64 * 1024, 'x');
  for (std::size_t sent = 0; sent < bytes; sent += chunk.size()) door.Type(chunk);
  const bool full = door.FillLine();
  const double flooded = MsSince(started);
  const double perMegabyte = (door.ProcessorSeconds() - processorBefore) / static_cast<double>(bytes >> 20);
  const long peak = door.PeakKilobytes();
  const auto hungUp = Clock::now();
  door.HangUp();
  const int code = door.WaitForExit(std::chrono::seconds(60));
  std::printf("%s: %zu MB went in after %.0f ms at %.4f s of processor time per MB (goal under 0.1); "
              "peak memory %.1f MB (goal under 16); after the hang-up with the queues %s the door ended "
              "with %d after %.0f ms (goal under 1000); %.2f s of processor time in all\n",
              what, bytes >> 20, flooded, perMegabyte, static_cast<double>(peak) / 1024.0, full ? "full" : "NOT full",
              code, MsSince(hungUp), door.ProcessorSeconds());
  fs::remove_all(work);
  return code == 255 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string binary = argc > 1 ? argv[1] : TYX_APPLY_BINARY;
  const int atMenu = Flood(binary, "letters at the menu", false, "", 40u << 20);
  const int atPrompt = Flood(binary, "letters at a prompt", true, "", 40u << 20);
  // IAC SB NAWS, never ended by IAC SE.
  const int inSubnegotiation = Flood(binary, "inside a subnegotiation", false, "\xFF\xFA\x1F", 10u << 20);
  return atMenu | atPrompt | inSubnegotiation;
}
