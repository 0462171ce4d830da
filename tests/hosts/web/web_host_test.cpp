#include "hosts/web/web_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_screen.h"
#include "app/program.h"
#include "app/program_session.h"
#include "host_shared/picture/picture_fit.h"
#include "host_shared/picture/picture_scaler.h"
#include "host_shared/picture/text_view.h"
#include "hosts/web/first_picture.h"
#include "hosts/web/page_announcer.h"
#include "hosts/web/page_file_system.h"
#include "questionnaire/report_writer.h"
#include "tests/hosts/web/fake_page.h"

namespace tyx::web {
namespace {

using testing::FakePage;

KeyDown Key(std::string key, std::string code = "", bool ctrl = false) {
  KeyDown down;
  down.key = std::move(key);
  down.code = std::move(code);
  down.ctrl = ctrl;
  return down;
}

// The program on a fake page, with the page's file system and announcer.
struct WebRig {
  WebRig() { page.At(0, [this] { host.Resize(800, 600); }); }

  int Run() {
    host.BeginSession();
    Presentation presentation;
    presentation.reducedMotion = page.reducedMotion;
    presentation.observer = &announcer;
    announcer.Reset();
    return RunProgramSession(host, files, output, presentation);
  }

  // Typed text and Enter for each answer, all at page time atMs.
  void Answer(double atMs, const std::vector<std::string>& answers) {
    page.At(atMs, [this, answers] {
      for (const std::string& answer : answers) {
        host.Text(answer);
        host.KeyWentDown(Key("Enter", "Enter"));
      }
    });
  }
  void Type(double atMs, const std::string& text) {
    page.At(atMs, [this, text] { host.Text(text); });
  }

  // The page time of the first announcement of text.
  double SaidAt(const std::string& text) const {
    for (const FakePage::Said& said : page.announcements) {
      if (said.text == text) return said.atMs;
    }
    return -1;
  }

  FakePage page;
  WebHost host{page};
  PageAnnouncer announcer{page};
  PageFileSystem files{page, "apply.nfo", "hexfern@tyx.example"};
  ConsoleOnlyOutput output;
};

const std::vector<std::string> kAnswers = {"Zo\xC3\xAB", "ZO", "Sverige", "19", "f", "none", "none", "coding",
                                           "3 years", "fun", "skill", "luck"};

// The whole questionnaire, the closing key and Quit, typed at page time atMs.
void TypeQuestionnaire(WebRig& rig, double atMs) {
  rig.Type(atMs, "a");
  rig.Answer(atMs, kAnswers);
  rig.Type(atMs, "y");
  rig.Answer(atMs, {"zoe@example.org"});
  rig.Type(atMs, " q");
}

TEST(WebHost, MenuWaitsForKeysWithoutATimerAndDrawsOpaqueCanvasPixels) {
  WebRig rig;
  std::vector<std::uint32_t> menu;
  rig.page.At(4000, [&] { menu = rig.page.canvas; });
  rig.Type(5000, "q");
  EXPECT_EQ(rig.Run(), 0);
  ASSERT_FALSE(rig.page.waits.empty());
  EXPECT_EQ(rig.page.waits.front(), std::nullopt) << "the menu must wait for an event, not on a timer";
  ASSERT_EQ(menu.size(), 800u * 600u);
  bool red = false;
  for (const std::uint32_t pixel : menu) {
    ASSERT_EQ(pixel >> 24, 0xFFu);
    red = red || pixel == 0xFF0000AAu;  // the logo's red, bytes AA 00 00 FF
  }
  EXPECT_TRUE(red);
  EXPECT_EQ(rig.page.finished, (std::pair<int, std::string>{0, ""}));
}

// The menu's screen as the program draws it at start-up.
Machine MenuScreen() {
  WebRig rig;
  ProgramSession session(rig.host, rig.files, rig.output);
  StartProgram(session.program());
  DrawMenuScreen(session.graphics());
  return session.machine();
}

// The menu's canvas as the program draws it on the web host, width x
// height device pixels showing `columns` columns (0: all).
std::vector<std::uint32_t> ProgramsMenu(int width, int height, int columns = 0) {
  WebRig rig;
  rig.page.At(1, [&] {
    rig.host.Resize(width, height);
    rig.host.SetView(columns);
  });
  std::vector<std::uint32_t> menu;
  rig.page.At(4000, [&] { menu = rig.page.canvas; });
  rig.Type(5000, "q");
  EXPECT_EQ(rig.Run(), 0);
  return menu;
}

TEST(WebHost, TheFirstPictureIsTheProgramsMenuBuiltIn) {
  // The screen built into the first picture's module is the program's menu:
  // every pixel, and where its text is.
  const Machine menu = MenuScreen();
  const FirstScreen first = FirstPictureScreen();
  ASSERT_EQ(first.picture.width, kGraphicsWidth);
  ASSERT_EQ(first.picture.height, kGraphicsHeight);
  for (int y = 0; y < kGraphicsHeight; ++y) {
    const std::uint16_t* run = first.picture.runs + first.picture.rowStarts[first.picture.order[y]];
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (x >= (*run & ((1 << RunPicture::kEndBits) - 1))) ++run;
      ASSERT_EQ(*run >> RunPicture::kEndBits, menu.pixels.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(first.text, picture::CellsOfText(menu.pixels.runs));
}

TEST(WebHost, TheMenusCanvasIsTheScaledPictureWithBarsAndTheFirstPictureIsTheSame) {
  // Every pixel of the program's menu on the canvas: the shared scaler's
  // picture in canvas order, black bars beside it (a wide canvas) or above
  // and below (a tall one). The page's first picture, drawn while the
  // program loads, must be the very same pixels, at any size.
  for (const picture::Size size : {picture::Size{800, 600}, picture::Size{900, 500}, picture::Size{500, 700}}) {
    const std::vector<std::uint32_t> menu = ProgramsMenu(size.width, size.height);
    const picture::Rect area = picture::FitPicture(size);
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(area.width) * area.height);
    picture::PictureScaler().Scale(RenderFrame(MenuScreen()), {area.width, area.height}, scaled.data(),
                                   static_cast<std::size_t>(area.width));
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(size.width) * size.height, 0xFF000000u);
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) {
        const std::uint32_t v = scaled[static_cast<std::size_t>(y) * area.width + x];
        expected[static_cast<std::size_t>(area.y + y) * size.width + area.x + x] =
            0xFF000000u | (v & 0x00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      }
    }
    EXPECT_TRUE(menu == expected) << "the menu on a " << size.width << "x" << size.height << " canvas";
  }
  // The bench's canvas, device scales, one pixel either side of the
  // screen's size, shrinking, a canvas too small for any picture.
  for (const picture::Size size : {picture::Size{800, 600}, picture::Size{900, 500}, picture::Size{500, 700},
                                   picture::Size{1024, 768}, picture::Size{1125, 1000}, picture::Size{1920, 1080},
                                   picture::Size{641, 481}, picture::Size{639, 479}, picture::Size{1234, 987},
                                   picture::Size{320, 240}, picture::Size{3, 3}}) {
    const std::vector<std::uint32_t> menu = ProgramsMenu(size.width, size.height);
    CanvasPixels pixels;
    const std::uint32_t* first = DrawFirstPicture(FirstPictureScreen(), pixels, size.width, size.height);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(std::equal(menu.begin(), menu.end(), first)) << "the first picture, " << size.width << "x" << size.height;
  }
  CanvasPixels none;
  EXPECT_EQ(DrawFirstPicture(FirstPictureScreen(), none, 1, 1), nullptr) << "no room for a picture";
}

TEST(WebHost, OnAPhoneTheFirstPictureIsTheProgramsZoomedMenu) {
  // Portrait and landscape canvases of a phone (390x844 and 360x800 at 3,
  // 412x915 at 2.625), with the zoomed page's columns; one column; more
  // than the screen has.
  struct Case {
    int width, height, columns;
  };
  for (const Case c : {Case{1170, 2190, 43}, Case{1080, 1950, 40}, Case{1082, 2046, 41}, Case{2532, 990, 80},
                       Case{1080, 2400, 1}, Case{300, 3000, 12}, Case{2000, 200, 90}}) {
    const std::vector<std::uint32_t> menu = ProgramsMenu(c.width, c.height, c.columns);
    ASSERT_EQ(menu.size(), static_cast<std::size_t>(c.width) * c.height);
    CanvasPixels pixels;
    const std::uint32_t* first = DrawFirstPicture(FirstPictureScreen(), pixels, c.width, c.height, c.columns);
    EXPECT_TRUE(std::equal(menu.begin(), menu.end(), first)) << c.width << "x" << c.height;
    // And it is the zoomed window, not the whole picture.
    CanvasPixels whole;
    const std::uint32_t* unzoomed = DrawFirstPicture(FirstPictureScreen(), whole, c.width, c.height);
    EXPECT_FALSE(std::equal(menu.begin(), menu.end(), unzoomed)) << c.width << "x" << c.height;
  }
}

TEST(WebHost, PausesKeepTheirTimeExactlyAndStandStillWhileThePageIsHidden) {
  // "a" at 100: 2600 ms pause, then the 72 characters of the introduction
  // typed out in 75 steps of 160 ms; then 990 ms and "Handle ?  " (13 steps).
  const double intro = 100 + 2600 + 75 * 160;
  const double handle = intro + 990 + 13 * 160;
  struct Case {
    const char* what;
    double hideAt, showAt;  // page times; equal for a page never hidden
    double introAt, handleAt;
  };
  const Case cases[] = {
      {"never hidden", 0, 0, intro, handle},
      {"hidden during the first pause", 1000, 6000, intro + 5000, handle + 5000},
      {"hidden during the type-out", 5000, 65000, intro + 60000, handle + 60000},
      {"hidden between the two prompts", intro + 10, intro + 510, intro, handle + 500},
  };
  for (const Case& c : cases) {
    WebRig rig;
    rig.Type(100, "a");
    if (c.showAt > c.hideAt) {
      rig.page.At(c.hideAt, [&rig] { rig.host.SetHidden(true); });
      rig.page.At(c.showAt, [&rig] { rig.host.SetHidden(false); });
    }
    rig.page.At(c.handleAt + 1, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
    EXPECT_EQ(rig.Run(), 255) << c.what;
    EXPECT_EQ(rig.SaidAt("So.. You want to join TyX? Okay just answer the following questions."), c.introAt) << c.what;
    EXPECT_EQ(rig.SaidAt("Handle ?"), c.handleAt) << c.what;
  }
}

TEST(WebHost, CtrlCEndsTheProgramAndASecondSessionStartsAfresh) {
  WebRig rig;
  rig.page.At(500, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
  EXPECT_EQ(rig.Run(), 255);
  EXPECT_EQ(rig.page.finished, (std::pair<int, std::string>{255, "^C"}));

  rig.page.At(900, [&rig] { rig.host.Restart(); });
  rig.host.WaitForRestart();
  EXPECT_EQ(rig.page.now, 900);
  // The new session's clock starts at 0 again: its pauses are not already over.
  rig.Type(1000, "q");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_EQ(rig.page.now, 1000 + 1600 + 17 * 160 + 2000);
}

TEST(WebHost, ReportIsStoredThenOfferedWithItsExactBytesWithOrWithoutMotion) {
  ApplicationRecord expected;
  expected.handle = "Zo\x89";  // code page 437's ë
  expected.handleAbbreviation = "ZO";
  expected.country = "Sverige";
  expected.age = "19";
  expected.sex = "f";
  expected.presentAffiliations = "none";
  expected.pastAffiliations = "none";
  expected.applyingFor = "coding";
  expected.experienceDuration = "3 years";
  expected.reason1 = "fun";
  expected.reason2 = "skill";
  expected.reason3 = "luck";
  expected.internetAccessKey = 'y';
  expected.contact = "zoe@example.org";
  std::string bytes;
  for (const std::string& line : ReportLines(expected)) bytes += line;

  for (const bool reduced : {false, true}) {
    WebRig rig;
    rig.page.reducedMotion = reduced;
    TypeQuestionnaire(rig, 100);
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_EQ(rig.page.stored[kReportFileName], bytes) << reduced;
    ASSERT_EQ(rig.page.offers.size(), 1u);
    EXPECT_EQ(rig.page.offers[0].bytes, bytes);
    EXPECT_EQ(rig.page.offers[0].mailTo, "hexfern@tyx.example");
    EXPECT_NE(rig.page.offers[0].mailBody.find(" handle             : Zo\xC3\xAB\r\n"), std::string::npos);
  }
}

TEST(WebHost, AStorageThatKeepsNoCopyStillSavesTheReportAndEndsAsAGoodWriteDoes) {
  for (const int storeError : {ENOSPC, EACCES}) {
    WebRig rig;
    rig.page.stored[kReportFileName] = "the previous report\r\n";
    rig.page.storeError = storeError;
    TypeQuestionnaire(rig, 100);
    EXPECT_EQ(rig.Run(), 0) << storeError;
    EXPECT_EQ(rig.page.finished, (std::pair<int, std::string>{0, ""}));
    EXPECT_EQ(rig.page.stored[kReportFileName], "the previous report\r\n");
    ASSERT_EQ(rig.page.offers.size(), 1u);
    EXPECT_EQ(rig.page.offers[0].storeError, storeError);
    EXPECT_NE(rig.page.offers[0].bytes.find("Zo\x89"), std::string::npos);
  }
}

TEST(WebHost, TellsTheLiveRegionTheMenuEachPromptOnceAndEachAnswer) {
  WebRig rig;
  rig.page.reducedMotion = true;
  rig.Type(50, "x");  // ignored: the menu is drawn again, and not said again
  TypeQuestionnaire(rig, 100);
  EXPECT_EQ(rig.Run(), 0);
  const auto& said = rig.page.announcements;
  ASSERT_GE(said.size(), 11u);
  const auto shown = Announcement::Shown;
  const auto answered = Announcement::Answered;
  // The menu's items as words; each key taken at the menu confirmed; each
  // type-out announced as it starts.
  const std::vector<std::pair<Announcement, std::string>> start = {
      {shown, "Choose:\nA, Apply\nB, Info\nQ, Quit"},
      {shown, "x"},
      {shown, "A, Apply"},
      {shown, kTypingOut},
      {shown, "So.. You want to join TyX? Okay just answer the following questions."},
      {shown, kTypingOut},
      {shown, "Handle ?"},
      {answered, "Zo\xC3\xAB"},
      {shown, kTypingOut},
      {shown, "Handle abbreviation ?"},
      {answered, "ZO"},
  };
  for (std::size_t i = 0; i < start.size(); ++i) {
    EXPECT_EQ(said[i].kind, start[i].first) << i;
    EXPECT_EQ(said[i].text, start[i].second) << i;
  }
  // Without motion the introduction stands whole right after its pause.
  EXPECT_EQ(said[4].atMs, 100 + 2600);
  int menus = 0;
  for (const FakePage::Said& s : said) menus += s.text.rfind("Choose:", 0) == 0;
  EXPECT_EQ(menus, 2) << "once at the start and once after the questionnaire";

  // The three lines of "Tell us" have no prompt of their own: each is named.
  std::size_t tell = 0;
  while (tell < said.size() && said[tell].text.rfind("Tell us:", 0) != 0) ++tell;
  ASSERT_LT(tell + 7, said.size());
  const std::vector<std::string> reasons = {"line 1 of 3", "fun", "line 2 of 3", "skill", "line 3 of 3", "luck"};
  for (std::size_t i = 0; i < reasons.size(); ++i) EXPECT_EQ(said[tell + 1 + i].text, reasons[i]) << i;
  EXPECT_EQ(said[tell + 7].kind, shown);
  EXPECT_EQ(said[tell + 7].text.find("line"), std::string::npos);
}

TEST(WebHost, TellsThePageTheLineBeingTypedAsItChanges) {
  WebRig rig;
  rig.page.reducedMotion = true;
  rig.Type(100, "a");
  // At the first prompt, one key at a time.
  rig.Type(10000, "Zo");
  rig.page.At(10100, [&rig] { rig.host.KeyWentDown(Key("Backspace", "Backspace")); });
  rig.Type(10200, "\xC3\xAB");  // ë
  rig.page.At(10300, [&rig] { rig.host.KeyWentDown(Key("Escape", "Escape")); });
  rig.Type(10400, "x");
  rig.page.At(10500, [&rig] { rig.host.KeyWentDown(Key("Enter", "Enter")); });
  rig.Type(20000, "y");
  rig.page.At(20100, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
  EXPECT_EQ(rig.Run(), 255);
  const std::vector<std::string> expected = {"Zo", "Z", "Z\xC3\xAB", "", "x", "", "y"};
  EXPECT_EQ(rig.page.lines, expected);
}

TEST(WebHost, APhonesViewShowsEveryScreenZoomedWhereItsTextIs) {
  WebRig rig;
  rig.page.reducedMotion = true;
  // 390 x 500 CSS px at 3 device pixels each, 43 columns of 9 CSS px.
  rig.page.At(1, [&rig] {
    rig.host.Resize(1170, 1500);
    rig.host.SetView(43);
  });
  std::optional<picture::TextWindow> atMenu, atPrompt;
  rig.page.At(2000, [&] { atMenu = rig.host.View(); });
  rig.Type(2100, "a");
  rig.page.At(9000, [&] { atPrompt = rig.host.View(); });
  rig.page.At(9100, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
  EXPECT_EQ(rig.Run(), 255);
  // The menu: 43 columns of its 8x8 cells, the items' letters in view (from x 284, column 35).
  ASSERT_TRUE(atMenu.has_value());
  EXPECT_EQ(atMenu->columns, 43);
  EXPECT_LE(atMenu->column, 35);
  EXPECT_GT(atMenu->column + atMenu->columns, 35 + 12);
  ASSERT_TRUE(atPrompt.has_value());
  EXPECT_EQ(atPrompt->columns, 43);
  EXPECT_EQ(atPrompt->rows, 45);  // the questionnaire's 80x50 mode: cells 9 x 10.8 CSS px
  EXPECT_EQ(atPrompt->column, 0);  // "Handle ?" from column 5 and the cursor after it
  // The canvas shows the window's cells at its full width, nothing of the rest.
  EXPECT_EQ(rig.page.lastPresent.width, 1170);
}

TEST(WebHost, TheProgramNeedsNoneOfTheCtrlKeysBrowsersKeep) {
  // Browsers never hand Ctrl+N, Ctrl+T or Ctrl+W to a page. Typed
  // everywhere the program reads lines or menu keys, they change nothing.
  std::string reports[2];
  for (int withKept = 0; withKept < 2; ++withKept) {
    WebRig rig;
    rig.page.reducedMotion = true;
    rig.page.At(100, [&rig, withKept] {
      const auto kept = [&] {
        if (!withKept) return;
        for (const char letter : kBrowserKeptCtrlLetters) {
          EXPECT_TRUE(rig.host.KeyWentDown(Key(std::string(1, letter), std::string("Key") + char(letter - 'a' + 'A'), true)));
        }
      };
      kept();
      rig.host.Text("a");
      for (const std::string& answer : kAnswers) {
        kept();
        rig.host.Text(answer);
        kept();
        rig.host.KeyWentDown(Key("Enter", "Enter"));
      }
      rig.host.Text("y");
      kept();
      rig.host.Text("zoe@example.org");
      rig.host.KeyWentDown(Key("Enter", "Enter"));
      rig.host.Text(" ");
      kept();
      rig.host.Text("q");
    });
    EXPECT_EQ(rig.Run(), 0);
    reports[withKept] = rig.page.stored[kReportFileName];
  }
  EXPECT_FALSE(reports[0].empty());
  EXPECT_EQ(reports[0], reports[1]);
}


TEST(WebHost, AComposedWordShowsAtTheCursorAndReachesTheProgramOnlyWhenCommitted) {
  WebRig rig;
  rig.page.reducedMotion = true;
  rig.Type(100, "a");
  std::string before, composing, program, afterCommit;
  std::vector<std::uint32_t> plain, composed;
  rig.page.At(4000, [&] {
    before = rig.host.ScreenText(true);
    plain = rig.page.canvas;
    rig.host.Compose("Zoe");
  });
  rig.page.At(4100, [&] {
    composing = rig.host.ScreenText(true);
    program = rig.host.ScreenText();
    composed = rig.page.canvas;
    // The input method commits the word, and Enter ends the answer.
    rig.host.Compose("");
    rig.host.Text("Zoe");
    rig.host.KeyWentDown(Key("Enter", "Enter"));
  });
  rig.page.At(6000, [&] {
    afterCommit = rig.host.ScreenText();
    rig.host.KeyWentDown(Key("c", "KeyC", true));
  });
  EXPECT_EQ(rig.Run(), 255);
  const auto row = [](const std::string& text, const std::string& prompt) {
    const std::size_t at = text.find(prompt);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_EQ(row(before, "Handle ?").find_last_not_of(' '), std::string("Handle ?").size() - 1);
  EXPECT_EQ(row(composing, "Handle ?").substr(0, 13), "Handle ?  Zoe") << "shown where it will stand";
  EXPECT_EQ(row(program, "Handle ?"), row(before, "Handle ?")) << "not the program's until committed";
  EXPECT_NE(composed, plain) << "the canvas shows it";
  EXPECT_EQ(row(afterCommit, "Handle ?").substr(0, 13), "Handle ?  Zoe");
  EXPECT_EQ(row(afterCommit, "abbreviation ?").find_last_not_of(' '), std::string("abbreviation ?").size() - 1)
      << "nothing of it in the next answer";
}

TEST(WebHost, CharactersCodePage437LacksAreSaidAndDropped) {
  WebRig rig;
  rig.page.reducedMotion = true;
  rig.Type(100, "a");
  rig.page.At(4000, [&] {
    rig.host.Text("Z\xE2\x82\xAC" "o\xF0\x9F\x98\x80\xE2\x82\xAC");  // Z€o😀€
    rig.host.KeyWentDown(Key("\xE2\x82\xAC", "KeyE"));          // € from AltGr+E
    rig.host.KeyWentDown(Key("Enter", "Enter"));
  });
  rig.page.At(6000, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
  EXPECT_EQ(rig.Run(), 255);
  const std::vector<std::string> said = {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC"};
  EXPECT_EQ(rig.page.untypable, said);
  ASSERT_FALSE(rig.page.announcements.empty());
  bool answered = false;
  for (const FakePage::Said& s : rig.page.announcements) answered = answered || (s.kind == Announcement::Answered && s.text == "Zo");
  EXPECT_TRUE(answered);
}

TEST(WebHost, TellsThePageEachStableScreenAsLinesAndWhenATextScreenIsUp) {
  WebRig rig;
  rig.page.reducedMotion = true;
  rig.Type(100, "a");
  rig.page.At(6000, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
  EXPECT_EQ(rig.Run(), 255);
  const auto& screens = rig.page.screens;
  ASSERT_GE(screens.size(), 2u);
  // The menu: its words, not the logo drawn in characters; no cursor.
  EXPECT_EQ(screens[0].lines, "Choose:\nA, Apply\nB, Info\nQ, Quit");
  EXPECT_EQ(screens[0].cursorLine, -1);
  // The first question: the introduction, the prompt on the cursor's line.
  const FakePage::Screen& question = screens[1];
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = question.lines.find('\n', start);
    lines.push_back(question.lines.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_GE(question.cursorLine, 0);
  ASSERT_LT(question.cursorLine, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[question.cursorLine], "Handle ?");
  EXPECT_EQ(lines[0], "So.. You want to join TyX? Okay just answer the following questions.");
  EXPECT_EQ(rig.page.textScreen, (std::vector<bool>{false, true, false}));
}

TEST(WebHost, ATapOnAMenuItemsLinePressesItsKeyAndADragMovesTheWindowUntilTheNextKey) {
  // The whole picture on 800x600: the menu's lines at x 284, y 207, 218 and 229 ("[A]", "[B]", "[Q]").
  WebRig rig;
  rig.page.reducedMotion = true;
  bool onLogo = true, onInfo = false;
  std::string info;
  rig.page.At(1000, [&] {
    onLogo = rig.host.Tap(200, 150);
    onInfo = rig.host.Tap((284 + 4 * 8) * 800 / 640, (218 + 4) * 600 / 480);
  });
  rig.page.At(2000, [&] {
    info = rig.host.ScreenText();
    // On a phone: the window, dragged to the left, shows what lies right of it; a key brings it back.
    rig.host.Resize(1170, 2190);
    rig.host.SetView(43);
  });
  std::optional<picture::TextWindow> placed, dragged, afterKey;
  rig.page.At(2100, [&] {
    placed = rig.host.View();
    rig.host.Pan(-1170 / 2, 0);
  });
  rig.page.At(2200, [&] {
    dragged = rig.host.View();
    rig.host.Text("x");  // back to the menu
  });
  rig.page.At(3000, [&] { afterKey = rig.host.View(); });
  rig.page.At(3100, [&rig] { rig.host.KeyWentDown(Key("c", "KeyC", true)); });
  EXPECT_EQ(rig.Run(), 255);
  EXPECT_FALSE(onLogo);
  EXPECT_TRUE(onInfo);
  EXPECT_NE(info.find("Okay,. do like this"), std::string::npos);
  ASSERT_TRUE(placed && dragged && afterKey);
  EXPECT_EQ(dragged->column, std::min(placed->column + 43 / 2, 80 - 43));
  EXPECT_EQ(afterKey->columns, 43);
  EXPECT_NE(afterKey->column, dragged->column);
}
}  // namespace
}  // namespace tyx::web
