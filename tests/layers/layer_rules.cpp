#include "tests/layers/layer_rules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>

#include "tests/layers/source_tree.h"

namespace tyx::layers {

namespace {

namespace fs = std::filesystem;

// System headers that only hosts, the POSIX seam, the executable and tools
// may use: the portable layers must build for the web page as they are.
constexpr std::array<std::string_view, 21> kHostOnlyHeaders = {
    "unistd.h", "fcntl.h",  "poll.h",   "termios.h", "signal.h",   "dlfcn.h", "sys/",       "SDL",    "curses.h",
    "ncurses",  "term.h",   "emscripten", "png.h",   "CLI/",       "langinfo.h", "iconv.h", "pthread.h",
    "sqlite3.h", "archive", "gmime/", "glib",
};

// substr clamps its count, so a text shorter than the prefix compares unequal instead of throwing.
// A list entry such as "sys/" thereby covers a whole folder of headers.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The room of a path from the root: the longest folder that holds it.
// "hosts/*/" stands for each folder under hosts/, a room of its own.
std::string RoomOf(const std::string& path, const std::vector<Room>& rooms) {
  // Stays empty when no folder matches, which CheckLayers takes as "belongs to no room".
  std::string best;
  for (const Room& room : rooms) {
    std::string folder = room.folder;
    if (folder.size() >= 2 && folder.compare(folder.size() - 2, 2, "*/") == 0) {
      const std::string parent = folder.substr(0, folder.size() - 2);
      if (!StartsWith(path, parent)) continue;
      // For "hosts/door/door_run.cpp" the parent is "hosts/", the next slash is at index 10, and
      // the room becomes "hosts/door/". A file directly in hosts/ has no further slash and gets no
      // room from the pattern.
      const std::size_t slash = path.find('/', parent.size());
      if (slash == std::string::npos) continue;
      folder = path.substr(0, slash + 1);
    } else if (!StartsWith(path, folder)) {
      continue;
    }
    if (folder.size() > best.size()) best = folder;
  }
  return best;
}

const Room* RuleFor(const std::string& roomFolder, const std::vector<Room>& rooms) {
  for (const Room& room : rooms) {
    if (room.folder == roomFolder) return &room;
    if (room.folder.size() >= 2 && room.folder.compare(room.folder.size() - 2, 2, "*/") == 0 &&
        StartsWith(roomFolder, room.folder.substr(0, room.folder.size() - 2))) {
      return &room;
    }
  }
  return nullptr;
}

// A room's own headers are allowed without being listed. The list is compared with resolved
// folders, so a pattern in mayUse would match nothing; this is why cli/ names each host, and a new
// host must be added there before cli/ can include it.
bool MayUse(const Room& rule, const std::string& ownRoom, const std::string& headerRoom) {
  if (headerRoom == ownRoom) return true;
  return std::find(rule.mayUse.begin(), rule.mayUse.end(), headerRoom) != rule.mayUse.end();
}

}  // namespace

const std::vector<Room>& ProjectRooms() {
  static const std::vector<Room> rooms = {
      {"machine/", {}, true},
      {"host_shared/picture/", {"machine/"}, true},
      {"host_shared/terminal/", {"machine/"}, true},
      {"host_shared/posix/", {"machine/"}, false},
      {"host_shared/line/", {"machine/", "host_shared/terminal/", "host_shared/posix/"}, false},
      {"questionnaire/", {"machine/"}, true},
      {"app/", {"machine/", "questionnaire/"}, true},
      // A host serves any program: nothing of this one (the questionnaire,
      // the program) is a host's to include.
      {"hosts/*/",
       {"machine/", "host_shared/picture/", "host_shared/terminal/", "host_shared/posix/", "host_shared/line/"},
       false},
      {"cli/",
       {"machine/", "host_shared/picture/", "host_shared/terminal/", "host_shared/posix/", "host_shared/line/",
        "questionnaire/", "app/", "hosts/headless/", "hosts/window/", "hosts/terminal/", "hosts/door/", "hosts/web/"},
       false},
      {"tools/", {"machine/", "host_shared/picture/", "host_shared/posix/", "questionnaire/", "app/"}, false},
      // The inbox: its screens and rules portable, its database and
      // collectors (SQLite, libarchive, GMime, POSIX) below them in rooms of
      // their own, its executable beside the applicant program's.
      {"inbox/", {"machine/", "questionnaire/"}, true},
      {"inbox/store/", {"machine/", "questionnaire/", "inbox/", "host_shared/posix/"}, false},
      {"inbox/collect/", {"machine/", "questionnaire/", "inbox/", "inbox/store/"}, false},
      // tyx-inbox's main: the platform's assembly and the inbox, nothing of
      // the applicant's program but the report's format.
      {"cli/inbox/",
       {"machine/", "host_shared/posix/", "questionnaire/", "hosts/door/", "cli/", "inbox/", "inbox/store/",
        "inbox/collect/"},
       false},
  };
  return rooms;
}

std::vector<Violation> CheckLayers(const fs::path& root, const std::vector<Room>& rooms) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> violations;
  std::vector<fs::path> files;
  for (const fs::path& path : SourceFiles(root)) {
    const std::string extension = path.extension().string();
    if (extension == ".h" || extension == ".cpp") files.push_back(path);
  }
  for (const fs::path& path : files) {
    const std::string relative = fs::relative(path, root).generic_string();
    const std::string room = RoomOf(relative, rooms);
    const Room* rule = room.empty() ? nullptr : RuleFor(room, rooms);
    if (!rule) continue;  // tests, benchmarks, fuzz targets
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      const std::string header = match[2];
      if (match[1] == "<") {
        if (!rule->portable) continue;
        for (const std::string_view forbidden : kHostOnlyHeaders) {
          if (StartsWith(header, forbidden)) {
            violations.push_back({relative, number, header, room + " is portable code: no <" + header + "> here"});
            break;
          }
        }
        continue;
      }
      const std::string headerRoom = RoomOf(header, rooms);
      if (headerRoom.empty()) {
        if (StartsWith(header, "tests/") || StartsWith(header, "bench/") || StartsWith(header, "fuzz/")) {
          violations.push_back({relative, number, header, room + " may not include test code"});
        }
        continue;
      }
      if (!MayUse(*rule, room, headerRoom)) {
        violations.push_back({relative, number, header, room + " may not include from " + headerRoom});
      }
    }
  }
  return violations;
}

}  // namespace tyx::layers
