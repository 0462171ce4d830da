/*
 * Checks the text conversions for mail and screen readers, and a file system backed by the page's
 * storage. The file tests use a FakePage, which keeps stored files in a map and records each
 * offer. Content passes through a handle: CreateReplacement opens it, Write fills it, Replace
 * hands it to the page and Close ends it.
 */
#include "hosts/web/page_file_system.h"

#include <gtest/gtest.h>

#include "hosts/web/page_announcer.h"
#include "tests/hosts/web/fake_page.h"

namespace tyx::web {
namespace {

TEST(PageText, MailKeepsLineEndsAndConvertsEverythingElse) {
  struct Case {
    std::string cp437, utf8;
  };
  // Only a CR directly before LF counts as a line end, so in "\r\r\n" the first CR turns into its
  // CP437 glyph, the note E2 99 AA.
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {" handle : Zo\x89\r\n", " handle : Zo\xC3\xAB\r\n"},
      // Enter at the Y/N question: a lone CR before the line end.
      {" [Y/N] : \r\r\n", " [Y/N] : \xE2\x99\xAA\r\n"},
      {"no line end", "no line end"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailText(c.cp437), c.utf8) << c.cp437;
}

TEST(PageText, ScreenReadersGetLinesWithoutTheirPadding) {
  EXPECT_EQ(SpokenText("    So.. You want  "), "So.. You want");
  // The blank line vanishes, and B3 comes out as the UTF-8 bar with its brackets kept, unlike [A].
  EXPECT_EQ(SpokenText("      Choose:\n   [A] :  Apply\n\n   [\xB3]"), "Choose:\nA, Apply\n[\xE2\x94\x82]");
  EXPECT_EQ(SpokenText("   "), "");
}

TEST(PageText, MenuItemsAndControlKeysAreSpokenAsWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"   [A] :  Apply", "A, Apply"}, {"[Q]", "Q"},       {"^C", "Control C"},
      {"^c", "^c"},                    {"[Y/N] ?", "[Y/N] ?"}, {"Handle ?", "Handle ?"},
  };
  for (const auto& [line, spoken] : cases) EXPECT_EQ(SpokenLine(line), spoken) << line;
}

TEST(PageFileSystem, ReportsWhatThePageStoredAndKeepsTheOldCopyWhenAStoreFails) {
  testing::FakePage page;
  PageFileSystem files(page, "apply.nfo", "someone@example.org");
  EntryState state;
  ASSERT_EQ(files.Inspect("apply.nfo", state), 0);
  EXPECT_FALSE(state.exists);
  page.stored["apply.nfo"] = "old";
  ASSERT_EQ(files.Inspect("apply.nfo", state), 0);
  EXPECT_TRUE(state.exists && state.writable && state.isPlainFile && state.folderWritable);

  FileHandle handle = -1;
  ASSERT_EQ(files.CreateReplacement("apply.nfo", handle), 0);
  std::size_t written = 0;
  ASSERT_EQ(files.Write(handle, "new", written), 0);
  EXPECT_EQ(written, 3u);
  // The report's output is the download: a copy the storage refuses is no
  // write fault, and the report is offered all the same.
  page.storeError = EACCES;
  // The name matches the constructor's, so EACCES reaches the offer instead of the return value.
  EXPECT_EQ(files.Replace(handle), 0);
  EXPECT_EQ(page.stored["apply.nfo"], "old");
  ASSERT_EQ(page.offers.size(), 1u);
  EXPECT_EQ(page.offers[0].bytes, "new");
  EXPECT_EQ(page.offers[0].storeError, EACCES);
  ASSERT_EQ(files.Close(handle), 0);
  // Close ends the handle: later calls get EBADF and add no second offer.
  EXPECT_EQ(files.Write(handle, "late", written), EBADF);
  EXPECT_EQ(files.Replace(handle), EBADF);
  EXPECT_EQ(page.stored["apply.nfo"], "old");
  EXPECT_EQ(page.offers.size(), 1u);
}

TEST(PageFileSystem, AnotherFileThatCannotBeStoredIsAWriteFault) {
  testing::FakePage page;
  PageFileSystem files(page, "apply.nfo", "someone@example.org");
  FileHandle handle = -1;
  // This name is not the constructor's, so Replace returns the store's error and offers nothing.
  ASSERT_EQ(files.CreateReplacement("other.txt", handle), 0);
  page.storeError = ENOSPC;
  EXPECT_EQ(files.Replace(handle), ENOSPC);
  EXPECT_TRUE(page.offers.empty());
}

}  // namespace
}  // namespace tyx::web
