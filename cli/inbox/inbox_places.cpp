/*
 * Finds where the inbox lies by default and who is using it, from the environment, the system's
 * user database and a door's drop file. A missing home folder is reported by an exception, while
 * an unusable drop file gives no name.
 */
#include "cli/inbox/inbox_places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "hosts/door/drop_file.h"
#include "machine/cp437.h"
#include "machine/escaped_text.h"

namespace tyx::inbox {

namespace {

namespace fs = std::filesystem;

// A relative or empty HOME is passed over for the user database's entry.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry && entry->pw_dir && *entry->pw_dir == '/') return entry->pw_dir;
  throw std::runtime_error("there is no home folder for the inbox (HOME is not set): give --db=PATH");
}

// Expects an absolute path. For /home/ann/x it makes /home, /home/ann and then the whole path,
// when find returns npos and substr takes everything.
void MakeFolders(const std::string& path) {
  std::string made;
  std::size_t at = 1;
  while (at != std::string::npos) {
    at = path.find('/', at + 1);
    made = path.substr(0, at);
    // Folders already there are left as they are; new ones are open to their owner alone.
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      throw std::runtime_error("cannot make the folder " + QuotedText(made) + " for the inbox: " +
                               std::strerror(errno));
    }
  }
}

}  // namespace

std::string DefaultDatabasePath(bool make) {
  const char* data = std::getenv("XDG_DATA_HOME");
  // HomeFolder is called, and can throw, only when XDG_DATA_HOME is not an absolute path.
  const std::string base = data && *data == '/' ? std::string(data) : HomeFolder() + "/.local/share";
  const std::string folder = base + "/tyx-inbox";
  if (make) MakeFolders(folder);
  return folder + "/inbox.sqlite";
}

std::string LoginName() {
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return entry->pw_name;
  // A user without an entry still gets a name, such as "uid 1000".
  return "uid " + std::to_string(getuid());
}

std::optional<std::string> DropFileMember(const std::string& dropFile) {
  fs::path path = dropFile;
  std::error_code error;
  // Given a folder, the first entry with a drop file's name is taken, in whatever order the system
  // lists them.
  if (fs::is_directory(path, error)) {
    for (const auto& entry : fs::directory_iterator(path, error)) {
      if (DropFileFormatOf(entry.path().filename().string())) {
        path = entry.path();
        break;
      }
    }
  }
  const std::optional<DropFileFormat> format = DropFileFormatOf(path.filename().string());
  if (!format) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  try {
    const DropFile drop = ParseDropFile(*format, text.str(), path.string());
    const std::string& name = drop.alias.empty() ? drop.realName : drop.alias;
    if (name.empty()) return std::nullopt;
    // Drop files hold code page 437 bytes, hence the binary read and this conversion.
    return Cp437ToUtf8(name);
  } catch (const DropFileError&) {
    return std::nullopt;
  }
}

}  // namespace tyx::inbox
