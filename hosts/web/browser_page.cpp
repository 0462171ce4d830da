/*
 * Carries the program's requests to the page's script: the methods turn their C++ arguments into
 * plain numbers and pointers and call the functions declared here. Strings and pixels go as
 * pointers into the caller's memory, and nothing here keeps them alive after the call. Storage
 * results are translated both ways, from the script's code to an errno value in StoreFile and back
 * again in OfferReport.
 */
#include "hosts/web/browser_page.h"

#include <emscripten/emscripten.h>

#include <cerrno>

// The page's script, in web_library.js.
extern "C" {
void tyx_web_start();
void tyx_web_wait(double timeoutMs);  // below 0: no timeout
void tyx_web_present(const void* pixels, int width, int height, int firstRow, int endRow);
void tyx_web_show_line(const char* line);
void tyx_web_announce(int kind, const char* text);
void tyx_web_bell();
void tyx_web_finished(int exitCode, const char* lastLine);
int tyx_web_store_file(const char* name, const char* bytes, int length);
int tyx_web_file_stored(const char* name);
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

void BrowserPage::Finished(int exitCode, const std::string& lastLine) { tyx_web_finished(exitCode, lastLine.c_str()); }

// The length goes along with the pointer because a string_view need not end in a zero byte. An
// answer other than stored or full, even an unexpected one, is reported as EACCES.
int BrowserPage::StoreFile(const std::string& name, std::string_view bytes) {
  const int result = tyx_web_store_file(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  if (result == kStored) return 0;
  return result == kStorageFull ? ENOSPC : EACCES;
}

bool BrowserPage::FileStored(const std::string& name) { return tyx_web_file_stored(name.c_str()) != 0; }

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
