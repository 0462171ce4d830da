#pragma once
// What the web host needs of the page it runs in: its clock, a way to wait
// for it without using the CPU, its canvas, its live region for screen
// readers, its storage and its downloads. In the browser it is the page's
// script (browser_page.cpp); tests give the host a page of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyx::web {

// What a live region says: what the screen shows, or what the user answered.
enum class Announcement { Shown, Answered };

class Page {
 public:
  virtual ~Page() = default;

  // The page's clock in milliseconds (the browser's performance.now()).
  virtual double NowMs() = 0;

  // Suspends the program until the page has news for the host (a key, a
  // resize, the page hidden or shown, a restart) or, with a timeout, until
  // that many milliseconds have passed. Uses no CPU meanwhile. May return
  // early; callers check the clock.
  virtual void Wait(std::optional<double> timeoutMs) = 0;

  // Shows rows [firstRow, endRow) of a width x height picture of 0xAABBGGRR
  // pixels (bytes R, G, B, A in memory) on the canvas.
  virtual void Present(const std::uint32_t* pixels, int width, int height, int firstRow, int endRow) = 0;

  // The line being typed (UTF-8; empty when none), for the field that
  // screen readers read.
  virtual void ShowLine(const std::string& line) = 0;

  // Says text (UTF-8) in the live region.
  virtual void Announce(Announcement kind, const std::string& text) = 0;

  virtual void Bell() = 0;

  // Characters the program cannot take were typed (UTF-8, each once): the
  // page says so, briefly, under the picture and to screen readers.
  virtual void CannotType(const std::string& characters) = 0;

  // A stable screen as text for screen readers to walk: its lines (UTF-8,
  // '\n' between them) and the one the cursor is on (-1: none).
  virtual void ShowScreen(const std::string& lines, int cursorLine) = 0;

  // Whether a text screen is up (the questionnaire): leaving the page then
  // asks first.
  virtual void TextScreenShown(bool shown) = 0;

  // The program has ended; lastLine (UTF-8) is the line that ended it, empty
  // after Quit. The page offers to start again.
  virtual void Finished(int exitCode, const std::string& lastLine) = 0;

  // Stores a file in the page's storage, replacing any of that name in one
  // step. 0, or an errno value: ENOSPC when the storage is full, EACCES when
  // the page may not store at all.
  virtual int StoreFile(const std::string& name, std::string_view bytes) = 0;
  virtual bool FileStored(const std::string& name) = 0;

  struct StoredFile {
    std::string name;
    std::size_t size = 0;  // in bytes
  };
  // The files in the page's storage: 0, or EACCES when the page may not
  // read its storage.
  virtual int ListStoredFiles(std::vector<StoredFile>& files) = 0;
  // A stored file's bytes: 0, ENOENT when none has that name, or EACCES
  // when the page may not read its storage.
  virtual int ReadStoredFile(const std::string& name, std::string& bytes) = 0;

  // The report is written: the browser saves it (its exact bytes) to the
  // person's device, and the page offers to save it again or to send it by
  // e-mail to mailTo, with mailBody (UTF-8) as the message. storeError is
  // the StoreFile result of the copy kept in the page's storage: 0, or why
  // no copy could be kept (which the page says).
  virtual void OfferReport(std::string_view bytes, const std::string& mailTo, const std::string& mailBody,
                           int storeError) = 0;

  // The person asked their system for less motion.
  virtual bool PrefersReducedMotion() = 0;
};

}  // namespace tyx::web
