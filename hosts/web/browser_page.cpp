#include "hosts/web/browser_page.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdlib>

// The page's script, in web_library.js.
extern "C" {
void tyx_web_start();
void tyx_web_wait(double timeoutMs);  // below 0: no timeout
void tyx_web_present(const void* pixels, int width, int height, int firstRow, int endRow);
void tyx_web_show_line(const char* line);
void tyx_web_announce(int kind, const char* text);
void tyx_web_bell();
void tyx_web_cannot_type(const char* characters);
void tyx_web_show_screen(const char* lines, int cursorLine);
void tyx_web_text_screen(int shown);
void tyx_web_finished(int exitCode, const char* lastLine);
int tyx_web_store_file(const char* name, const char* bytes, int length);
int tyx_web_file_stored(const char* name);
int tyx_web_stored_files(char* buffer, int size);
int tyx_web_stored_file_size(const char* name);
void tyx_web_read_stored_file(const char* name, char* buffer, int length);
void tyx_web_offer_report(const char* bytes, int length, const char* mailTo, const char* mailBody, int copy);
int tyx_web_prefers_reduced_motion();
}

namespace tyx::web {

namespace {
// What tyx_web_store_file answers.
constexpr int kStored = 0;
constexpr int kStorageFull = 1;
constexpr int kStorageRefused = 2;
}  // namespace

double BrowserPage::NowMs() { return emscripten_get_now(); }

// No timeout is sent as -1; a timeout of 0 stays 0 and so remains distinct from none.
void BrowserPage::Wait(std::optional<double> timeoutMs) { tyx_web_wait(timeoutMs ? *timeoutMs : -1.0); }

void BrowserPage::Present(const std::uint32_t* pixels, int width, int height, int firstRow, int endRow) {
  tyx_web_present(pixels, width, height, firstRow, endRow);
}

void BrowserPage::ShowLine(const std::string& line) { tyx_web_show_line(line.c_str()); }

void BrowserPage::Announce(Announcement kind, const std::string& text) {
  tyx_web_announce(kind == Announcement::Answered ? 1 : 0, text.c_str());
}

void BrowserPage::Bell() { tyx_web_bell(); }

void BrowserPage::CannotType(const std::string& characters) { tyx_web_cannot_type(characters.c_str()); }

void BrowserPage::ShowScreen(const std::string& lines, int cursorLine) { tyx_web_show_screen(lines.c_str(), cursorLine); }

void BrowserPage::TextScreenShown(bool shown) { tyx_web_text_screen(shown ? 1 : 0); }

void BrowserPage::Finished(int exitCode, const std::string& lastLine) { tyx_web_finished(exitCode, lastLine.c_str()); }

// The length goes along with the pointer because a string_view need not end in a zero byte. An
// answer other than stored or full, even an unexpected one, is reported as EACCES.
int BrowserPage::StoreFile(const std::string& name, std::string_view bytes) {
  const int result = tyx_web_store_file(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  if (result == kStored) return 0;
  return result == kStorageFull ? ENOSPC : EACCES;
}

bool BrowserPage::FileStored(const std::string& name) { return tyx_web_file_stored(name.c_str()) != 0; }

int BrowserPage::ListStoredFiles(std::vector<StoredFile>& files) {
  files.clear();
  // The page runs nothing between the two calls: the list cannot change.
  const int length = tyx_web_stored_files(nullptr, 0);
  if (length < 0) return EACCES;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  tyx_web_stored_files(text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length));
  // "SIZE NAME" and a NUL for each file.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    const std::size_t space = text.find(' ', start);
    if (end == std::string::npos || space > end) break;
    files.push_back({text.substr(space + 1, end - space - 1),
                     static_cast<std::size_t>(std::strtoull(text.c_str() + start, nullptr, 10))});
    start = end + 1;
  }
  return 0;
}

int BrowserPage::ReadStoredFile(const std::string& name, std::string& bytes) {
  bytes.clear();
  const int length = tyx_web_stored_file_size(name.c_str());
  if (length == -1) return ENOENT;
  if (length < 0) return EACCES;
  bytes.resize(static_cast<std::size_t>(length));
  tyx_web_read_stored_file(name.c_str(), bytes.data(), length);
  return 0;
}

void BrowserPage::OfferReport(std::string_view bytes, const std::string& mailTo, const std::string& mailBody,
                              int storeError) {
  // The reverse of StoreFile: 0 gives 0, ENOSPC gives 1, and any other error, EACCES among them,
  // gives 2.
  const int copy = storeError == 0 ? kStored : storeError == ENOSPC ? kStorageFull : kStorageRefused;
  tyx_web_offer_report(bytes.data(), static_cast<int>(bytes.size()), mailTo.c_str(), mailBody.c_str(), copy);
}

bool BrowserPage::PrefersReducedMotion() { return tyx_web_prefers_reduced_motion() != 0; }

void BrowserPage::Start() { tyx_web_start(); }

}  // namespace tyx::web
