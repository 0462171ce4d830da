#include "cli/first_picture.h"

#include <cerrno>
#include <string>

#include "app/menu_screen.h"
#include "app/program.h"
#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_presenter.h"
#include "machine/console.h"
#include "machine/file_system.h"
#include "machine/graphics_screen.h"
#include "machine/host.h"
#include "machine/standard_output.h"

namespace tyx {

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

Machine FirstScreen() {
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

const std::uint32_t* DrawFirstPicture(web::CanvasPixels& pixels, int width, int height) {
  const Machine machine = FirstScreen();
  const picture::Size size = web::CanvasSize(width, height);
  web::CanvasSurface surface(pixels, size.width, size.height);
  picture::PicturePresenter presenter;
  presenter.Present(machine, FrameOptions{}, picture::FitPicture(size), surface);
  return pixels.data();
}

}  // namespace tyx
