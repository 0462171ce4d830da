#pragma once
// The files of a source tree, for the checks that read the whole tree while
// other work goes on beside them (a build writing build/, npm filling
// node_modules/). Build output, version control, installed packages and
// hidden folders are pruned before they are entered, and an entry that
// vanishes between being listed and being read is skipped: only the files
// that stay for the whole walk are sure to be listed.
#include <filesystem>
#include <vector>

namespace tyx::layers {

// Every regular file below root (symbolic links are not followed), sorted.
// Any error other than an entry that vanished throws
// std::filesystem::filesystem_error.
std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& root);

}  // namespace tyx::layers
