#pragma once
// The project's layers as rooms of the source tree, and which rooms each may
// include from. A file belongs to the room with the longest matching folder;
// an include names a header by its path from the project's root, so the
// header's room is found the same way. Tests, benchmarks and fuzz targets
// may include anything and are not checked.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tyx::layers {

struct Room {
  std::string folder;                 // "machine/", "hosts/*/" (one room per host)
  std::vector<std::string> mayUse;    // rooms whose headers it may include, itself included
  bool portable = false;              // no operating-system, window, terminal or browser headers
};

// The rooms, lowest first.
const std::vector<Room>& ProjectRooms();

struct Violation {
  std::string file;     // from the root
  int line = 0;
  std::string include;  // as written
  std::string why;
};

// Every include in the C++ files under `root` that reaches a room its file's
// room may not use, or a system header a portable room may not use.
std::vector<Violation> CheckLayers(const std::filesystem::path& root, const std::vector<Room>& rooms);

}  // namespace tyx::layers
