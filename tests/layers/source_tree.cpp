/*
 * Lists the regular files below a root by a recursive walk that tolerates other processes changing
 * the tree. Walk collects paths, Pruned keeps it out of folders not worth entering, and
 * ThrowUnlessVanished separates a vanished entry from a real error. SourceFiles checks the root
 * first and sorts at the end.
 */
#include "tests/layers/source_tree.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace tyx::layers {

namespace {

namespace fs = std::filesystem;

bool Pruned(const fs::path& directory, const fs::path& root) {
  const std::string name = directory.filename().string();
  if (name == "node_modules" || (!name.empty() && name[0] == '.')) return true;
  // Only a build folder directly under the root is pruned; one deeper, such as tools/build/, is
  // walked.
  return name == "build" && directory.parent_path() == root;
}

// The second code covers a folder whose path has become something else, such as a file, by the
// time it is opened.
bool Vanished(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

void ThrowUnlessVanished(const std::error_code& error, const fs::path& path, const char* what) {
  if (error && !Vanished(error)) throw fs::filesystem_error(what, path, error);
}

void Walk(const fs::path& directory, const fs::path& root, std::vector<fs::path>& files) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  ThrowUnlessVanished(error, directory, "cannot open a folder of the tree");
  // A failed open or increment sets error and ends the loop, so the check after it sees the cause.
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    std::error_code statusError;
    // The link's own status is read, so a linked folder is neither entered nor listed and cannot
    // cause a cycle.
    const fs::file_status status = entry.symlink_status(statusError);
    ThrowUnlessVanished(statusError, entry.path(), "cannot read an entry of the tree");
    if (statusError) continue;
    if (fs::is_directory(status)) {
      if (!Pruned(entry.path(), root)) Walk(entry.path(), root, files);
    } else if (fs::is_regular_file(status)) {
      files.push_back(entry.path());
    }
  }
  // A folder that vanishes while it is read ends its listing there.
  ThrowUnlessVanished(error, directory, "cannot read a folder of the tree");
}

}  // namespace

std::vector<fs::path> SourceFiles(const fs::path& root) {
  if (!fs::is_directory(root)) {
    throw fs::filesystem_error("the tree's root is not a folder", root,
                               std::make_error_code(std::errc::not_a_directory));
  }
  std::vector<fs::path> files;
  // The root itself is not put through Pruned, so a tree inside a hidden folder is still listed.
  Walk(root, root, files);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tyx::layers
