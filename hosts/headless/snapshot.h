#pragma once
// Pictures and dumps of the machine's screen: NAME.png, the adapter's output
// unscaled and palette-indexed (pixel value = colour number), and NAME.json,
// the mode, the program's clock and, for text, every cell and the cursor.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "machine/frame.h"
#include "machine/machine.h"

namespace tyx {

// A snapshot or its folder cannot be written; what() names the file
// (quoted safely) and the system's reason.
class SnapshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes the folder when it is missing and makes sure it takes new files (its
// permissions, a read-only mount, a disk without room), by writing a small
// file there and removing it. Throws SnapshotError.
void PrepareSnapshotFolder(const std::filesystem::path& directory);

// Throw SnapshotError when a file cannot be written; nothing half-written
// is left behind.
void WriteIndexedPng(const std::filesystem::path& path, const IndexedFrame& frame);
// elapsedMs: the program's time the snapshot shows.
std::string SnapshotJson(const Machine& machine, std::uint64_t elapsedMs);
void WriteSnapshot(const std::filesystem::path& directory, const std::string& name, const Machine& machine,
                   std::uint64_t elapsedMs);

}  // namespace tyx
