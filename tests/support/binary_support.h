/*
 * Lets tests treat the built program as a black box: make an empty directory, run the binary there
 * through a shell, then compare its exit code, output, files and pictures. Everything crosses the
 * shell as one command line, so the directory, the binary path and the arguments are quoted to
 * arrive unchanged. The functions share no state; the directory path, passed on by the caller, is
 * what ties a run to the files it left.
 */
#pragma once
// Running the built tyx-apply binary and reading what it wrote.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "machine/frame.h"

namespace tyx::testing {

struct RunResult {
  // Stays -1, outside the 0 to 255 of real exit statuses, when the pipe could not be opened or the
  // shell did not exit normally.
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    // Single quotes have no escape inside them, so the string is closed, an escaped quote added
    // and the string reopened: a'b becomes 'a'\''b'.
    if (ch == '\'') quoted += "'\\''";
    else quoted.push_back(ch);
  }
  return quoted + "'";
}

// Runs a shell command, its stdin empty, and collects stdout and stderr.
inline RunResult RunCommand(const std::string& command) {
  RunResult result;
  FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // Called only after reading to end of file, so a command with much output cannot block on a full
  // pipe.
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs tyx-apply with the arguments in workingDirectory.
inline RunResult RunBinary(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory) {
  std::string command = "cd " + ShellQuote(workingDirectory.string()) + " && " + ShellQuote(TYX_APPLY_BINARY);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  return RunCommand(command);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Reads a palette-indexed 8-bit PNG as colour numbers; width 0 on failure.
inline IndexedFrame ReadIndexedPng(const std::filesystem::path& path) {
  IndexedFrame frame;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
  if (image.format != PNG_FORMAT_RGB_COLORMAP && image.format != PNG_FORMAT_RGBA_COLORMAP) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
  }
  std::vector<png_byte> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
  frame.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, frame.pixels.data(), 0, colormap.data())) return {};
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  return frame;
}

inline std::filesystem::path FreshDirectory(const std::string& name) {
  // The process id keeps test processes running in parallel apart; reusing a name within one
  // process wipes the earlier directory.
  const auto path = std::filesystem::temp_directory_path() / ("tyx-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace tyx::testing
