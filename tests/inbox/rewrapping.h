#pragma once
// How programs that re-wrap a mail's text break a line longer than their
// width, made here as they do it, for the tests and the recognition's fuzz
// target: never the recognition's own code.
#include <cstddef>
#include <string>
#include <vector>

namespace tyx::inbox::rewrapping {

enum class Wrapper {
  Folding,         // coreutils' fold -s: after the last space that fits, a word without one cut at the width
  KeepingChunks,   // Python's textwrap with drop_whitespace=False: a run of spaces that does not fit begins the next
  RemovingChunks,  // Python's textwrap as it comes: the spaces where it breaks removed
  Marking,         // flowed text with DelSp that lost its header: cut at the width, a space added
};

// The characters of `line`: each a UTF-8 sequence, or each byte.
inline std::vector<std::string> CharactersOf(const std::string& line, bool utf8) {
  std::vector<std::string> characters;
  for (const char c : line) {
    if (utf8 && !characters.empty() && (static_cast<unsigned char>(c) & 0xC0) == 0x80) {
      characters.back() += c;
    } else {
      characters.emplace_back(1, c);
    }
  }
  return characters;
}

inline std::string Together(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < characters.size(); ++i) text += characters[i];
  return text;
}

inline std::vector<std::string> Folded(const std::vector<std::string>& characters, std::size_t width) {
  std::vector<std::string> lines;
  std::vector<std::string> line;
  for (const std::string& c : characters) {
    if (line.size() == width) {
      std::size_t blank = line.size();
      for (std::size_t i = line.size(); i-- > 0;) {
        if (line[i] == " ") {
          blank = i;
          break;
        }
      }
      const std::size_t cut = blank == line.size() ? width : blank + 1;
      lines.push_back(Together(line, 0, cut));
      line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    line.push_back(c);
  }
  lines.push_back(Together(line, 0, line.size()));
  return lines;
}

// textwrap's chunks: runs of spaces and runs of anything else.
inline std::vector<std::vector<std::string>> ChunksOf(const std::vector<std::string>& characters) {
  std::vector<std::vector<std::string>> chunks;
  for (const std::string& c : characters) {
    if (chunks.empty() || (chunks.back().front() == " ") != (c == " ")) chunks.emplace_back();
    chunks.back().push_back(c);
  }
  return chunks;
}

inline std::vector<std::string> Chunked(const std::vector<std::string>& characters, std::size_t width,
                                        bool dropSpaces) {
  std::vector<std::vector<std::string>> chunks = ChunksOf(characters);
  std::size_t next = 0;
  std::vector<std::string> lines;
  const auto spaces = [](const std::vector<std::string>& chunk) { return chunk.front() == " "; };
  while (next < chunks.size()) {
    if (dropSpaces && spaces(chunks[next]) && !lines.empty()) ++next;
    std::vector<std::vector<std::string>> line;
    std::size_t length = 0;
    while (next < chunks.size() && length + chunks[next].size() <= width) {
      length += chunks[next].size();
      line.push_back(chunks[next++]);
    }
    if (next < chunks.size() && chunks[next].size() > width) {  // a word longer than the line fills it
      std::vector<std::string>& word = chunks[next];
      const std::size_t room = width - length;
      line.emplace_back(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(room));
      word.erase(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(room));
    }
    if (dropSpaces && !line.empty() && !line.back().empty() && spaces(line.back())) line.pop_back();
    std::string text;
    for (const std::vector<std::string>& chunk : line) text += Together(chunk, 0, chunk.size());
    if (!line.empty()) lines.push_back(text);
  }
  return lines;
}

// Cut at the width, backing off so as not to cut a UTF-8 character when
// counting the bytes of UTF-8 text.
inline std::vector<std::string> Marked(const std::vector<std::string>& characters, std::size_t width, bool backOff) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (characters.size() - from > width) {
    std::size_t cut = from + width;
    while (backOff && cut > from + 1 && (static_cast<unsigned char>(characters[cut].front()) & 0xC0) == 0x80) --cut;
    lines.push_back(Together(characters, from, cut) + " ");
    from = cut;
  }
  lines.push_back(Together(characters, from, characters.size()));
  return lines;
}

// `line` as `wrapper` leaves it at `width`, counted in UTF-8 characters or
// in bytes (of UTF-8 text or not): as it was when it is not longer.
inline std::vector<std::string> Rewrapped(const std::string& line, Wrapper wrapper, std::size_t width, bool utf8,
                                          bool inBytes) {
  const std::vector<std::string> characters = CharactersOf(line, utf8 && !inBytes);
  if (characters.size() <= width) return {line};
  switch (wrapper) {
    case Wrapper::Folding:
      return Folded(characters, width);
    case Wrapper::KeepingChunks:
      return Chunked(characters, width, false);
    case Wrapper::RemovingChunks:
      return Chunked(characters, width, true);
    case Wrapper::Marking:
      return Marked(characters, width, utf8 && inBytes);
  }
  return {line};
}

}  // namespace tyx::inbox::rewrapping
