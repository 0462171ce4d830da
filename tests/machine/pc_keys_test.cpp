// The PC keyboard's tables and what typed text becomes.
#include "machine/pc_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace tyx {
namespace {

TEST(PcKeys, TypedTextBecomesCodePage437) {
  const struct {
    const char* utf8;
    std::vector<std::uint8_t> codes;
  } cases[] = {
      {"a", {'a'}},
      {"Ab 1", {'A', 'b', ' ', '1'}},
      {"\xC3\xA9", {130}},                       // é
      {"\xC3\x84\xC3\x9F\xC3\xA5", {142, 225, 134}},  // Äßå
      {"\xC2\xBD", {171}},                       // ½
      {"\xE2\x82\xAC", {}},                      // € has no code
      {"\t\r\n\x7F", {}},                        // control characters
      {"x\xFFy", {'x', 'y'}},                    // a broken byte
  };
  for (const auto& c : cases) EXPECT_EQ(TypedCodes(c.utf8), c.codes) << c.utf8;
}

TEST(PcKeys, CtrlLettersAndAltLetterScanCodes) {
  EXPECT_EQ(CtrlCode('a'), 1);
  EXPECT_EQ(CtrlCode('C'), 3);
  EXPECT_EQ(CtrlCode('z'), 26);
  EXPECT_EQ(CtrlCode('1'), 0);
  EXPECT_EQ(LetterScanCode('q'), 16);
  EXPECT_EQ(LetterScanCode('a'), 30);
  EXPECT_EQ(LetterScanCode('m'), 50);
  EXPECT_EQ(LetterScanCode('A'), 0);
}

}  // namespace
}  // namespace tyx
