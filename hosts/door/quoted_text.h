#pragma once
// Outside text (a drop file's line, a caller's name) in a message: quoted,
// with every byte that is not printable ASCII written as \xNN, so it can
// neither steer the sysop's terminal nor hide what it holds.
#include <string>
#include <string_view>

namespace tyx {

std::string Quoted(std::string_view bytes);

}  // namespace tyx
