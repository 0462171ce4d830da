#pragma once
// The file map in docs/architecture.md, checked against the tree so that it
// cannot drift. In its fenced block a line that starts with a folder
// ("machine/", "hosts/door/") opens that folder; the indented lines under it
// name its files by their stems before the description ("fonts, palette
// the PC glyphs..."; two spaces end the names). Source folders list every
// file; under tests/, bench/ and fuzz/ a folder is listed without its files.
#include <filesystem>
#include <string>
#include <vector>

namespace tyx::layers {

// Every difference between the map and the tree under root, one line each:
// a file the map leaves out, a name it lists that is not there, a folder of
// sources it does not list.
std::vector<std::string> CheckFileMap(const std::filesystem::path& root, const std::string& mapDocument);

}  // namespace tyx::layers
