#pragma once
// A page for the web host's tests: a virtual clock, events that happen at
// set page times while the program waits, and a record of what the host
// asked of the page.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/web/page.h"

namespace tyx::web::testing {

class FakePage : public Page {
 public:
  // Something that happens on the page at page time atMs.
  void At(double atMs, std::function<void()> event) { events_.insert({atMs, std::move(event)}); }

  double NowMs() override { return now; }

  // Runs at most one event per call and returns early for it, so the caller must wait again for
  // the rest. From 100 with a timeout of 160, an event at 200 returns at 200; with none due by
  // 260, the clock jumps to 260. An event exactly on the deadline still runs.
  void Wait(std::optional<double> timeoutMs) override {
    waits.push_back(timeoutMs);
    const double until = timeoutMs ? now + *timeoutMs : 1e300;
    if (!events_.empty() && events_.begin()->first <= until) {
      auto next = events_.begin();
      // An event queued for a time already past runs now; the clock is not turned back.
      now = std::max(now, next->first);
      // Taken out of the queue before it is called, so a callback may safely queue more events and
      // cannot be run twice.
      const std::function<void()> event = std::move(next->second);
      events_.erase(next);
      event();
      return;
    }
    // A real page would hang here; throwing ends the test instead.
    if (!timeoutMs) throw std::logic_error("the program waits for ever and nothing is left to happen");
    now = until;
  }

  // Copies the whole canvas whatever rows are named as changed, so pixels must hold width * height
  // values.
  void Present(const std::uint32_t* pixels, int width, int height, int firstRow, int endRow) override {
    ++presents;
    lastPresent = {width, height, firstRow, endRow};
    canvas.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  }

  void ShowLine(const std::string& line) override { lines.push_back(line); }
  void Announce(Announcement kind, const std::string& text) override {
    announcements.push_back({kind, text, now});
  }
  void Bell() override { ++bells; }
  void CannotType(const std::string& characters) override { untypable.push_back(characters); }
  void ShowScreen(const std::string& text, int cursorLine) override { screens.push_back({text, cursorLine}); }
  void TextScreenShown(bool shown) override { textScreen.push_back(shown); }
  void Finished(int exitCode, const std::string& lastLine) override {
    finished = {exitCode, lastLine};
  }

  int StoreFile(const std::string& name, std::string_view bytes) override {
    if (storeError) return storeError;
    stored[name] = std::string(bytes);
    return 0;
  }
  bool FileStored(const std::string& name) override { return stored.count(name) != 0; }
  int ListStoredFiles(std::vector<StoredFile>& files) override {
    files.clear();
    if (readError) return readError;
    for (const auto& [name, bytes] : stored) files.push_back({name, bytes.size()});
    return 0;
  }
  int ReadStoredFile(const std::string& name, std::string& bytes) override {
    bytes.clear();
    if (readError) return readError;
    const auto found = stored.find(name);
    if (found == stored.end()) return ENOENT;
    bytes = found->second;
    return 0;
  }
  void OfferReport(std::string_view bytes, const std::string& mailTo, const std::string& mailBody,
                   int storeError) override {
    offers.push_back({std::string(bytes), mailTo, mailBody, storeError});
  }
  bool PrefersReducedMotion() override { return reducedMotion; }

  struct Said {
    Announcement kind;
    std::string text;
    double atMs;
  };
  struct Region {
    int width, height, firstRow, endRow;
  };
  struct Screen {
    std::string lines;
    int cursorLine;
  };
  struct Offer {
    std::string bytes, mailTo, mailBody;
    int storeError;
  };

  double now = 0;
  bool reducedMotion = false;
  int storeError = 0;  // StoreFile fails with it when set
  int readError = 0;   // ListStoredFiles and ReadStoredFile fail with it when set
  std::vector<std::optional<double>> waits;
  int presents = 0;
  Region lastPresent{};
  std::vector<std::uint32_t> canvas;
  std::vector<Said> announcements;
  std::vector<std::string> lines;  // what ShowLine said, in order
  int bells = 0;
  std::vector<std::string> untypable;  // what CannotType said, in order
  std::vector<Screen> screens;         // what ShowScreen said, in order
  std::vector<bool> textScreen;        // what TextScreenShown said, in order
  std::optional<std::pair<int, std::string>> finished;
  std::map<std::string, std::string> stored;
  std::vector<Offer> offers;

 private:
  // Events with equal times run in the order they were added.
  std::multimap<double, std::function<void()>> events_;
};

}  // namespace tyx::web::testing
