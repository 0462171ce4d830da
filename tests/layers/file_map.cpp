/*
 * Compares two folder-to-stems tables, one parsed from the map document and one built from the
 * source files under a root. CheckFileMap fills both before comparing, first tree against map,
 * then map against tree, so that gaps on either side show. Both tables are keyed by folder path
 * with a trailing slash, and an entry with an empty set still counts as a folder that is present.
 * The ordered containers make the differences come out in a stable order.
 */
#include "tests/layers/file_map.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tests/layers/source_tree.h"

namespace tyx::layers {

namespace {

namespace fs = std::filesystem;

// Folders whose files the map itemises; below the others only folders count.
const std::vector<std::string> kItemisedRoots = {"machine/", "host_shared/", "questionnaire/", "app/",
                                                  "hosts/",   "cli/",         "tools/",         "inbox/"};
const std::vector<std::string> kFolderOnlyRoots = {"tests/", "bench/", "fuzz/"};
const std::set<std::string> kSourceExtensions = {".h", ".cpp", ".js", ".mjs", ".py", ".html"};

// The prefixes end in a slash, so "app/" matches "app/x/" but not "apple/".
bool StartsWithAny(const std::string& text, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; });
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The map: folder -> the stems listed under it.
std::map<std::string, std::set<std::string>> ReadMap(const std::string& document) {
  std::map<std::string, std::set<std::string>> map;
  std::istringstream in(document);
  std::string line;
  bool inMap = false;
  bool inBlock = false;
  std::string folder;
  while (std::getline(in, line)) {
    if (!inMap) {
      // The heading must match the whole line exactly; without it the map stays empty and every
      // folder in the tree is reported.
      inMap = line == "## File map";
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      if (inBlock) break;
      inBlock = true;
      continue;
    }
    if (!inBlock || Trim(line).empty()) continue;
    if (line[0] != ' ') {
      folder = line.substr(0, line.find(' '));
      // Creates the entry even if no names follow, which is how a folder listed without its files
      // is known.
      map[folder];
      continue;
    }
    // The names end where two spaces start the description.
    const std::string body = Trim(line);
    // With no double space, find gives npos and the whole line is names. "fonts, palette  the PC
    // glyphs" yields "fonts" and "palette".
    const std::string names = body.substr(0, body.find("  "));
    std::istringstream list(names);
    std::string name;
    while (std::getline(list, name, ',')) {
      name = Trim(name);
      if (!name.empty()) map[folder].insert(name);
    }
  }
  return map;
}

}  // namespace

std::vector<std::string> CheckFileMap(const fs::path& root, const std::string& mapDocument) {
  const auto map = ReadMap(mapDocument);
  std::map<std::string, std::set<std::string>> tree;  // folder -> stems of its source files
  for (const fs::path& path : SourceFiles(root)) {
    const std::string relative = fs::relative(path, root).generic_string();
    if (relative.find("corpus/") != std::string::npos) continue;
    if (!kSourceExtensions.count(path.extension().string())) continue;
    // "hosts/door/main.cpp" gives "hosts/door/"; a file directly in root gives "/", which matches
    // no prefix and is left out.
    const std::string folder = fs::path(relative).parent_path().generic_string() + "/";
    if (StartsWithAny(folder, kItemisedRoots)) {
      // A header and its .cpp share a stem, so the set holds them once.
      tree[folder].insert(path.stem().string());
    } else if (StartsWithAny(folder, kFolderOnlyRoots)) {
      tree[folder];
    }
  }

  std::vector<std::string> differences;
  for (const auto& [folder, stems] : tree) {
    const auto listed = map.find(folder);
    if (listed == map.end()) {
      differences.push_back(folder + " holds sources but is not in the file map");
      continue;
    }
    if (!StartsWithAny(folder, kItemisedRoots)) continue;
    for (const std::string& stem : stems) {
      if (!listed->second.count(stem)) differences.push_back(folder + stem + " is not in the file map");
    }
  }
  for (const auto& [folder, names] : map) {
    const auto present = tree.find(folder);
    if (present == tree.end()) {
      differences.push_back("the file map lists " + folder + ", which holds no sources");
      continue;
    }
    for (const std::string& name : names) {
      // Folder-only entries have no stems in the tree, so a name listed under one is reported
      // here.
      if (!present->second.count(name)) differences.push_back("the file map lists " + folder + name + ", which is not there");
    }
  }
  return differences;
}

}  // namespace tyx::layers
