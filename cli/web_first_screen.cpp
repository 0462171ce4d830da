// The page's first picture shows the program's own start-up and menu
// drawing on a machine of its own: the program's part of the page's small
// module (hosts/web/first_picture.h).
#include <cerrno>
#include <string>
#include <vector>

#include "app/menu_screen.h"
#include "app/program.h"
#include "hosts/web/web.h"
#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/host.h"
#include "machine/standard_output.h"

namespace tyx::web {

namespace {

// The start-up and the menu's drawing never wait, write a file or end; were
// they ever to, the picture would simply stop there.
class DrawingOnlyHost final : public Host {
 public:
  Waited PauseUntil(Machine&, std::uint64_t deadlineMs) override { return {deadlineMs, HostEnd::Gone, ""}; }
  Waited WaitForKey(Machine& machine) override { return {machine.clockMs, HostEnd::Gone, ""}; }
  void Finish(Machine&, int, const std::string&) override {}
};

// No report is written at the menu; any call would be refused.
class NoFiles final : public FileSystem {
 public:
  int Inspect(const std::string&, EntryState&) override { return kDenied; }
  int CreateReplacement(const std::string&, FileHandle&) override { return kDenied; }
  int Write(FileHandle, std::string_view, std::size_t&) override { return kDenied; }
  int Sync(FileHandle) override { return kDenied; }
  int Replace(FileHandle) override { return kDenied; }
  int Close(FileHandle) override { return kDenied; }
  int ListFolder(const std::string&, std::size_t, std::vector<FolderEntry>&) override { return kDenied; }
  int ReadFile(const std::string&, std::size_t, std::string&) override { return kDenied; }

 private:
  static constexpr int kDenied = EACCES;
};

}  // namespace

Machine FirstPictureScreen() {
  Machine machine;
  DrawingOnlyHost host;
  Console console(machine, host);
  GraphicsScreen graphics(machine, console);
  NoFiles files;
  ConsoleOnlyOutput output;
  Program program{console, graphics, files, output};
  StartProgram(program);
  DrawMenuScreen(program.graphics);
  return machine;
}

}  // namespace tyx::web
