#pragma once
// The page the program runs in, in the browser: the calls go to the page's
// script (web_library.js, page.js).
#include "hosts/web/page.h"

namespace tyx::web {

class BrowserPage : public Page {
 public:
  double NowMs() override;
  void Wait(std::optional<double> timeoutMs) override;
  void Present(const std::uint32_t* pixels, int width, int height, int firstRow, int endRow) override;
  void ShowLine(const std::string& line) override;
  void Announce(Announcement kind, const std::string& text) override;
  void Bell() override;
  void CannotType(const std::string& characters) override;
  void ShowScreen(const std::string& lines, int cursorLine) override;
  void TextScreenShown(bool shown) override;
  void Finished(int exitCode, const std::string& lastLine) override;
  int StoreFile(const std::string& name, std::string_view bytes) override;
  bool FileStored(const std::string& name) override;
  int ListStoredFiles(std::vector<StoredFile>& files) override;
  int ReadStoredFile(const std::string& name, std::string& bytes) override;
  void OfferReport(std::string_view bytes, const std::string& mailTo, const std::string& mailBody,
                   int storeError) override;
  bool PrefersReducedMotion() override;

  // Starts listening to the page: keys, text, size, visibility, buttons.
  // The page tells the current size and visibility before this returns.
  void Start();
};

}  // namespace tyx::web
