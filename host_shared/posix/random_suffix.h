#pragma once
// The random part of the hidden names a file or folder has until it is
// whole: letters and digits, so a leftover is easy to recognise and sweep.
#include <cstddef>
#include <string>
#include <string_view>

namespace tyx {

inline constexpr std::size_t kRandomSuffixLength = 8;

// A new suffix of kRandomSuffixLength letters and digits.
std::string RandomSuffix();

// Whether `text` could be such a suffix.
bool IsRandomSuffix(std::string_view text);

}  // namespace tyx
