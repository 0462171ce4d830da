#pragma once
// Pictures and dumps of the machine's screen: NAME.png, the adapter's output
// unscaled and palette-indexed (pixel value = colour number), and NAME.json,
// the mode, the program's clock and, for text, every cell and the cursor.
#include <filesystem>
#include <string>

#include "platform/frame.h"
#include "platform/machine.h"

namespace tyx {

// Throws std::runtime_error when a file cannot be written.
void WriteIndexedPng(const std::filesystem::path& path, const IndexedFrame& frame);
std::string SnapshotJson(const Machine& machine);
void WriteSnapshot(const std::filesystem::path& directory, const std::string& name, const Machine& machine);

}  // namespace tyx
