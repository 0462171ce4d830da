/*
 * Pins down the saved application report byte for byte, and how a failed save turns into a
 * numbered runtime error. SaveReport writes a replacement file in 128-byte blocks and then puts it
 * in the place of apply.nfo; it gives nullopt on success or a ReportFailure with error number and
 * location. MemoryFileSystem records writes and open handles and can make the nth call of a kind
 * fail. WriteReport ends the program with the error line when the save fails, and the last test
 * repeats both outcomes with the real binary in a directory on disk.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "questionnaire/report_writer.h"
#include "tests/support/binary_support.h"
#include "tests/support/harness.h"

namespace tyx::testing {
namespace {

using Call = MemoryFileSystem::Call;

// The values differ from one another, so two swapped fields would change the report. Tests compare
// the result with kFullReport, which has to be changed along with it.
ApplicationRecord FullRecord() {
  ApplicationRecord r;
  r.handle = "Dr\x81" "b";  // code page 437 u-umlaut
  r.handleAbbreviation = "DRB";
  r.country = "Sweden";
  r.age = "19";
  r.sex = "male";
  r.presentAffiliations = "TyX";
  r.pastAffiliations = "none";
  r.applyingFor = "coding";
  r.experienceDuration = "5 years";
  r.reason1 = "r one";
  r.reason2 = "r two";
  r.reason3 = "r three";
  r.internetAccessKey = 'Y';
  r.contact = "z4rk@tyx.example";
  return r;
}

// Spelled out rather than built with ReportLines, so a mistake in the line builder shows. It is 22
// lines and 550 bytes.
const std::string kFullReport =
    "\r\n"
    "   okay, check if this dude is acceptable or not, he wants to know =) \r\n"
    "\r\n"
    " handle             : Dr\x81" "b\r\n"
    " handle abbrev.     : DRB\r\n"
    " country            : Sweden\r\n"
    " age                : 19\r\n"
    " sex                : male\r\n"
    " present affils     : TyX\r\n"
    " past affils        : none\r\n"
    " applying for       : coding\r\n"
    " have done that for : 5 years\r\n"
    " why wanna join & why we should let him in.\r\n"
    " [ r one ]\r\n"
    " [ r two ]\r\n"
    " [ r three ]\r\n"
    " internet access? [Y/N] : Y\r\n"
    " e-mail or how to get in touch with dude.\r\n"
    " [ z4rk@tyx.example ]\r\n"
    "\r\n"
    "\r\n"
    " z4rk^tyx.. (yeah, I know it sucks)\r\n";

// The key of an empty record is 0 and is written as a byte. It is added apart because building a
// std::string from a literal stops at the first NUL.
const std::string kEmptyReport = std::string(
    "\r\n"
    "   okay, check if this dude is acceptable or not, he wants to know =) \r\n"
    "\r\n"
    " handle             : \r\n"
    " handle abbrev.     : \r\n"
    " country            : \r\n"
    " age                : \r\n"
    " sex                : \r\n"
    " present affils     : \r\n"
    " past affils        : \r\n"
    " applying for       : \r\n"
    " have done that for : \r\n"
    " why wanna join & why we should let him in.\r\n"
    " [  ]\r\n"
    " [  ]\r\n"
    " [  ]\r\n"
    " internet access? [Y/N] : ") + '\0' + std::string("\r\n"
    " e-mail or how to get in touch with dude.\r\n"
    " [  ]\r\n"
    "\r\n"
    "\r\n"
    " z4rk^tyx.. (yeah, I know it sucks)\r\n");

// Saves into an empty file system and returns the bytes, after checking that no temporary file or
// open handle is left. EXPECT is used since ASSERT does not compile in a function that returns a
// value.
std::string Saved(const ApplicationRecord& record) {
  MemoryFileSystem files;
  EXPECT_EQ(SaveReport(files, record), std::nullopt);
  EXPECT_EQ(files.entries.size(), 1u) << "only apply.nfo is left";
  EXPECT_EQ(files.OpenHandles(), 0u);
  return files.entries["apply.nfo"].bytes;
}

TEST(Report, IsWrittenByteForByteInBlocksOf128) {
  EXPECT_EQ(Saved(FullRecord()), kFullReport);
  EXPECT_EQ(Saved(ApplicationRecord{}), kEmptyReport);

  MemoryFileSystem files;
  ASSERT_EQ(SaveReport(files, FullRecord()), std::nullopt);
  ASSERT_EQ(files.writes.size(), 5u);  // 550 bytes: four full blocks, the rest at the close
  for (int i = 0; i < 4; ++i) EXPECT_EQ(files.writes[i].size(), 128u);
  EXPECT_EQ(files.writes[4].size(), 550u - 4 * 128);
}

TEST(Report, AnswersOf126CharactersAreWrittenWhole) {
  const std::string a(126, 'a');
  // Filled by position: twelve text fields, the key, then the contact. A field added or moved in
  // ApplicationRecord shifts these values.
  ApplicationRecord r{a, a, a, a, a, a, a, a, a, a, a, a, 'n', a};
  const std::string bytes = Saved(r);
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", from);
    // A missing line end would make end + 2 wrap round to 1 and the loop run on, hence the ASSERT.
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  ASSERT_EQ(lines.size(), 22u);
  for (int k = 4; k <= 12; ++k) {
    EXPECT_EQ(lines[k - 1].size(), 148u) << k;
    EXPECT_EQ(lines[k - 1].substr(22), a) << k;
  }
  for (const int k : {14, 15, 16, 19}) EXPECT_EQ(lines[k - 1], " [ " + a + " ]") << k;
}

TEST(Report, TheInterNetKeyIsWrittenAsTyped) {
  struct Case {
    std::uint8_t key;
    std::string line17;
  };
  const std::string label = " internet access? [Y/N] : ";
  const Case cases[] = {{'y', label + "y\r\n"},
                        {'N', label + "N\r\n"},
                        {0, label + std::string(1, '\0') + "\r\n"},  // an extended key
                        {13, label + "\r\r\n"},                      // Enter
                        {0xE1, label + "\xE1\r\n"}};
  for (const Case& c : cases) {
    ApplicationRecord r = FullRecord();
    r.internetAccessKey = c.key;
    const std::string bytes = Saved(r);
    const std::size_t at = bytes.find(label);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at, c.line17.size()), c.line17) << int{c.key};
    // Whatever the key, 0 included, it takes one byte, so the size stays 550.
    EXPECT_EQ(bytes.size(), kFullReport.size()) << int{c.key};
  }
}

TEST(Report, ReplacesThePreviousReportWhole) {
  MemoryFileSystem files;
  // 2000 bytes is longer than either new report, so a tail left from the old one would show.
  files.entries["apply.nfo"] = {std::string(2000, 'x')};
  ASSERT_EQ(SaveReport(files, ApplicationRecord{}), std::nullopt);
  ASSERT_EQ(SaveReport(files, FullRecord()), std::nullopt);
  EXPECT_EQ(files.entries["apply.nfo"].bytes, kFullReport);
  EXPECT_EQ(files.entries.size(), 1u);
}

TEST(ReportErrors, HostErrorsMapOntoRuntimeErrorNumbers) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 3},  {ENOTDIR, 3},  {ELOOP, 3},    {EMFILE, 4},   {ENFILE, 4},      {EACCES, 5},
      {EPERM, 5},   {EISDIR, 5},   {EBUSY, 5},    {EBADF, 6},    {ENOSPC, 101},    {EDQUOT, 101},
      {EFBIG, 101}, {EROFS, 150},  {ENXIO, 151},  {ENODEV, 151}, {ENOMEDIUM, 152}, {EMEDIUMTYPE, 157},
      {EIO, 160},   {EXDEV, 162},  {EINVAL, 162}, {ENOMEM, 162},
  };
  for (const auto& [error, number] : cases) EXPECT_EQ(RuntimeErrorFor(error), number) << error;

  EXPECT_EQ(RuntimeErrorLine({5, 0x0001, 0x0010}), "Runtime error 005 at 0001:0010.");
  EXPECT_EQ(RuntimeErrorLine({162, 0xABCD, 0x00EF}), "Runtime error 162 at ABCD:00EF.");
  EXPECT_EQ(LineLocation(1), 0x0101);
  EXPECT_EQ(LineLocation(17), 0x0117);
  EXPECT_EQ(LineLocation(22), 0x0122);
}

TEST(ReportErrors, AnyFailedCallLeavesThePreviousReportAndNoTemporaryFile) {
  struct Case {
    Call call;
    int nth;
    int error;
    int number;
    std::uint16_t at;
  };
  // The full report's 128-byte blocks fill during lines 5, 10, 14 and 21;
  // the fifth write is the rest, at the close.
  const Case cases[] = {
      {Call::Inspect, 1, EACCES, 5, 0x0010},
      {Call::Inspect, 1, EIO, 160, 0x0010},
      {Call::CreateReplacement, 1, ENOENT, 3, 0x0020},  // the current directory is gone
      {Call::CreateReplacement, 1, EMFILE, 4, 0x0020},
      {Call::CreateReplacement, 1, EACCES, 5, 0x0020},
      {Call::CreateReplacement, 1, EROFS, 150, 0x0020},
      {Call::CreateReplacement, 1, ENOMEDIUM, 152, 0x0020},
      {Call::Write, 1, ENOSPC, 101, 0x0105},
      {Call::Write, 2, MemoryFileSystem::kShortWrite, 101, 0x0110},
      {Call::Write, 3, EBADF, 6, 0x0114},
      {Call::Write, 4, EIO, 160, 0x0121},
      {Call::Write, 5, EDQUOT, 101, 0x0200},
      {Call::Write, 5, MemoryFileSystem::kShortWrite, 101, 0x0200},
      {Call::Sync, 1, EIO, 160, 0x0210},
      {Call::Sync, 1, ENOSPC, 101, 0x0210},
      {Call::Replace, 1, EACCES, 5, 0x0230},
      {Call::Replace, 1, EBUSY, 5, 0x0230},
      {Call::Replace, 1, EXDEV, 162, 0x0230},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.entries["apply.nfo"] = {"the previous report\r\n"};
    // The nth call of this kind fails and the ones before it go through, so a later write fails
    // with part of the replacement already written.
    files.Fail(c.call, c.error, c.nth);
    const auto failure = SaveReport(files, FullRecord());
    const std::string what = "call " + std::to_string(static_cast<int>(c.call)) + " #" + std::to_string(c.nth) +
                             " errno " + std::to_string(c.error);
    ASSERT_TRUE(failure.has_value()) << what;
    EXPECT_EQ(*failure, (ReportFailure{c.number, 0x0001, c.at})) << what;
    // One entry means that the replacement file has been removed again.
    EXPECT_EQ(files.entries.size(), 1u) << what;
    EXPECT_EQ(files.entries["apply.nfo"].bytes, "the previous report\r\n") << what;
    EXPECT_EQ(files.OpenHandles(), 0u) << what;
  }
}

// The replacing has already happened when Close fails, so the error is reported although the new
// report stays. Its location 0x0220 is lower than the 0x0230 of the replacing, so the locations do
// not follow the order of the calls.
TEST(ReportErrors, AFailedCloseComesLastWithTheNewReportInPlace) {
  for (const int error : {EBADF, EIO}) {
    MemoryFileSystem files;
    files.entries["apply.nfo"] = {"the previous report\r\n"};
    files.Fail(Call::Close, error);
    EXPECT_EQ(SaveReport(files, FullRecord()), (ReportFailure{RuntimeErrorFor(error), 0x0001, 0x0220})) << error;
    EXPECT_EQ(files.entries["apply.nfo"].bytes, kFullReport) << error;
    EXPECT_EQ(files.OpenHandles(), 0u) << error;
  }
}

// A rename needs write permission on the folder but not on the old file, so by itself it could
// replace a read-only report without complaint. The inspection refuses these cases first, as error
// 5 at 0x0010, with nothing written.
TEST(ReportErrors, WhatOpeningForWritingWouldRefuseIsAccessDeniedBeforeAnyWrite) {
  struct Case {
    const char* what;
    MemoryFileSystem::Entry old;
    bool folderWritable;
  };
  // Each row departs in one flag from an ordinary writable file in a writable folder.
  const Case cases[] = {
      {"a read-only report", {"old", false, false}, true},
      {"a directory of that name", {"old", true, true}, true},
      {"a link to nothing or someone else's", {"old", false, true, true}, true},
      {"a read-only folder", {"old", false, true}, false},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.entries["apply.nfo"] = c.old;
    files.folderWritable = c.folderWritable;
    EXPECT_EQ(SaveReport(files, FullRecord()), (ReportFailure{5, 0x0001, 0x0010})) << c.what;
    EXPECT_EQ(files.entries.size(), 1u) << c.what;
    EXPECT_EQ(files.entries["apply.nfo"].bytes, "old") << c.what;
    EXPECT_TRUE(files.writes.empty()) << c.what;
  }
}

TEST(ReportErrors, TheRuntimeErrorLineEndsTheProgramOnStandardOutputOrTheConsole) {
  {  // Standard output is not the screen: the line goes there, the screen stays as it was.
    Rig rig;
    rig.console.SetTextMode(259);
    rig.console.MoveCursor(5, 34);
    rig.files.Fail(Call::Write, ENOSPC, 1);
    const ProgramExit exit = ExitOf([&] { WriteReport(rig.console, rig.files, rig.output, FullRecord()); });
    EXPECT_EQ(exit.code, 101);
    EXPECT_EQ(exit.lastLine, "Runtime error 101 at 0001:0105.");
    EXPECT_EQ(rig.output.text, "Runtime error 101 at 0001:0105.\r\n");
    EXPECT_EQ(rig.Row(34), std::string(80, ' '));
  }
  {  // The host shows standard output: the line is written at the cursor, colours unchanged.
    Machine machine;
    HeadlessHost host{HeadlessOptions{}};
    Console console(machine, host);
    MemoryFileSystem files;
    MemoryOutput output(true);  // standard output is the screen the host shows
    files.entries["apply.nfo"] = {"old", true, true};
    console.SetTextMode(259);
    console.SetTextColour(3);
    console.MoveCursor(1, 34);
    const ProgramExit exit = ExitOf([&] { WriteReport(console, files, output, FullRecord()); });
    EXPECT_EQ(exit.code, 5);
    EXPECT_EQ(exit.lastLine, "Runtime error 005 at 0001:0010.");
    EXPECT_EQ(output.text, "");
    std::string row;
    // Console positions count from 1 and machine.text from 0, so (1, 34) is read back as (0, 33).
    for (int c = 0; c < 31; ++c) row.push_back(static_cast<char>(machine.text.At(c, 33).ch));
    EXPECT_EQ(row, "Runtime error 005 at 0001:0010.");
    EXPECT_EQ(machine.text.At(0, 33).attribute, 0x03);
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorRow(), 35);
  }
}

TEST(ReportBinary, AHeadlessRunWritesTheReportOrPrintsTheRuntimeError) {
  const auto dir = FreshDirectory("report-binary");
  // a chooses the questionnaire, Y is the single key and so stands directly before the contact,
  // and x answers the closing line; the q added below quits from the menu.
  const std::string answers =
      "a{Code:129}{Enter}DRB{Enter}Sweden{Enter}19{Enter}male{Enter}TyX{Enter}none{Enter}coding{Enter}"
      "5 years{Enter}r one{Enter}r two{Enter}r three{Enter}Yz4rk@tyx.example{Enter}x";
  RunResult run = RunBinary({"--display=headless", "--keys=" + answers + "q"}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ApplicationRecord expected = FullRecord();
  expected.handle = "\x81";
  const std::vector<std::string> lines = ReportLines(expected);
  std::string bytes;
  for (const std::string& line : lines) bytes += line;
  EXPECT_EQ(ReadFile(dir / "apply.nfo"), bytes);

  std::filesystem::permissions(dir / "apply.nfo", std::filesystem::perms::owner_read);
  run = RunBinary({"--display=headless", "--keys=" + answers + "q"}, dir);
  EXPECT_EQ(run.exitCode, 5) << run.output;
  // Standard output and error are one pipe here: the line shows once.
  const std::string line = "Runtime error 005 at 0001:0010.";
  // Equal first and last positions mean at most one match; as two misses are equal too, the next
  // check shows that the line is there.
  EXPECT_EQ(run.output.find(line), run.output.rfind(line)) << run.output;
  EXPECT_NE(run.output.find(line + "\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir / "apply.nfo"), bytes);
  // Apart, the line is on standard output and its copy on standard error.
  const auto errors = dir.parent_path() / (dir.filename().string() + ".stderr");
  const RunResult apart = RunCommand("(cd " + ShellQuote(dir.string()) + " && " + ShellQuote(TYX_APPLY_BINARY) +
                                     " --display=headless --keys=" + ShellQuote(answers + "q") + " 2>" +
                                     ShellQuote(errors.string()) + ")");
  EXPECT_EQ(apart.exitCode, 5);
  EXPECT_EQ(apart.output, line + "\r\n");
  EXPECT_EQ(ReadFile(errors), line + "\n");
  std::filesystem::remove(errors);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);
  std::filesystem::permissions(dir / "apply.nfo", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tyx::testing
