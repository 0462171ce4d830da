/*
 * Turns strings into rows of coloured cells and puts them on the text screen. UTF-8 text has to
 * pass through Cp437Of first, because Append makes one cell of each byte. Rows that are too long
 * can be split by Wrapped; PutRow alone writes to the screen, and no state is kept between calls.
 */
#include "inbox/screen_text.h"

#include <algorithm>

#include "machine/cp437.h"

namespace tyx::inbox {

void Append(CellRow& row, std::string_view bytes, std::uint8_t attribute) {
  for (const char c : bytes) row.push_back({static_cast<std::uint8_t>(c), attribute});
}

std::string Cp437Of(std::string_view utf8) {
  std::string bytes;
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < utf8.size()) {
    // Nothing else moves `at`, so DecodeUtf8 must advance it even when it fails, or the loop would
    // not end.
    if (!DecodeUtf8(utf8, at, cp)) {
      bytes.push_back('?');
      continue;
    }
    if (cp < 0x20 || cp == 0x7f) {
      bytes.push_back(static_cast<char>(cp));  // shown as its glyph
      continue;
    }
    const std::optional<std::uint8_t> code = UnicodeToCp437(cp);
    bytes.push_back(code ? static_cast<char>(*code) : '?');
  }
  return bytes;
}

void PutRow(TextScreen& screen, int line, const CellRow& row, std::uint8_t fill) {
  if (line < 0 || line >= screen.Rows()) return;
  for (int column = 0; column < screen.Columns(); ++column) {
    const std::size_t at = static_cast<std::size_t>(column);
    screen.At(column, line) = at < row.size() ? row[at] : TextCell{' ', fill};
  }
}

std::string Fitted(std::string_view bytes, std::size_t width) {
  std::string fitted(bytes.substr(0, std::min(bytes.size(), width)));
  fitted.resize(width, ' ');
  return fitted;
}

std::vector<CellRow> Wrapped(const CellRow& row, std::size_t indent) {
  const std::size_t width = kTextColumns;
  std::vector<CellRow> rows;
  std::size_t at = 0;
  // The body runs at least once, so an empty row still gives one empty line.
  do {
    CellRow part;
    if (!rows.empty()) part.assign(indent, TextCell{' ', kRowColour});
    // `indent` must stay below the width, or no cells are taken. With 200 cells and an indent of
    // 4, the parts take 80, 76 and 44.
    const std::size_t room = width - part.size();
    const std::size_t take = std::min(room, row.size() - at);
    part.insert(part.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
                row.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
    rows.push_back(std::move(part));
  } while (at < row.size());
  return rows;
}

CellRow KeyBar(const std::vector<std::pair<std::string, std::string>>& keys) {
  // Two blanks between the keys where they fit in a row, else one.
  for (const std::size_t gap : {2u, 1u}) {
    CellRow row;
    Append(row, " ", kBarColour);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i) Append(row, std::string(gap, ' '), kBarColour);
      Append(row, keys[i].first, kBarKeyColour);
      Append(row, " " + keys[i].second, kBarColour);
    }
    // The narrow bar is returned even when too long; PutRow cuts it.
    if (row.size() <= kTextColumns || gap == 1) return row;
  }
  return {};
}

}  // namespace tyx::inbox
