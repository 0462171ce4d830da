#pragma once
// Text put into the machine's cells for the inbox's screens, and their
// colours: the PC text-mode look of the applicant's program. Bytes go into
// cells as they are, so every byte of an answer, ESC and the other control
// codes included, is a glyph on the screen and never a command to a
// terminal (the hosts draw cells as glyphs).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace tyx::inbox {

// Attributes: background in the high nibble, foreground in the low one.
inline constexpr std::uint8_t kBarColour = 0x1F;       // white on blue: the title and the keys
inline constexpr std::uint8_t kBarKeyColour = 0x1E;    // yellow on blue: a key's name
inline constexpr std::uint8_t kHeadingColour = 0x0B;   // light cyan
inline constexpr std::uint8_t kLabelColour = 0x09;     // the report's fixed text, as the questionnaire's prompts
inline constexpr std::uint8_t kAnswerColour = 0x03;    // the answers, as the questionnaire echoes them
inline constexpr std::uint8_t kRowColour = 0x07;
inline constexpr std::uint8_t kSelectedColour = 0x30;  // black on cyan
inline constexpr std::uint8_t kMarkColour = 0x0F;      // a member's own vote
inline constexpr std::uint8_t kMessageColour = 0x0E;   // yellow: what the last key did
inline constexpr std::uint8_t kProposalColour = 0x0D;  // light magenta: a proposed decision

// Cells: a row of the screen before it is put in place.
using CellRow = std::vector<TextCell>;

// `bytes` (code page 437) as cells in `attribute`.
void Append(CellRow& row, std::string_view bytes, std::uint8_t attribute);

// UTF-8 text as code page 437 cells: a character the code page lacks is
// "?", a control character its glyph.
std::string Cp437Of(std::string_view utf8);

// Puts `row` at `line` of the screen from column 0, cut at 80 columns, the
// rest of the line filled with blanks in `fill`.
void PutRow(TextScreen& screen, int line, const CellRow& row, std::uint8_t fill = kRowColour);

// Cuts or pads `bytes` to exactly `width` characters.
std::string Fitted(std::string_view bytes, std::size_t width);

// Breaks a row of cells into rows of at most 80, the later ones indented by
// `indent` blanks.
std::vector<CellRow> Wrapped(const CellRow& row, std::size_t indent);

// A bar of keys: each key's name in kBarKeyColour, its meaning after it.
CellRow KeyBar(const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace tyx::inbox
