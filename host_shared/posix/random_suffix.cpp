/*
 * Draws names from one generator per process, seeded on first use, and checks names against the
 * same alphabet.
 */
#include "host_shared/posix/random_suffix.h"

#include <unistd.h>

#include <cstdint>
#include <random>

namespace tyx {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  // Both ends count, and sizeof includes the closing null: 63 - 2 = 61, the last of 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(kRandomSuffixLength, 'x');
  for (char& ch : suffix) ch = kLetters[pick(generator)];
  return suffix;
}

bool IsRandomSuffix(std::string_view text) {
  return text.size() == kRandomSuffixLength && text.find_first_not_of(kLetters) == std::string_view::npos;
}

}  // namespace tyx
