// The calls the program makes to its page (hosts/web/browser_page.cpp),
// each handed to the page's script (page.js).
mergeInto(LibraryManager.library, {
  tyx_web_start: function () {
    TyxPage.start();
  },
  // Suspends the program (ASYNCIFY) until the page wakes it or the timeout
  // (milliseconds; below 0 none) has passed.
  tyx_web_wait__deps: ['$Asyncify'],
  tyx_web_wait: function (timeoutMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      TyxPage.sleep(timeoutMs, wakeUp);
    });
  },
  tyx_web_present: function (pixels, width, height, firstRow, endRow) {
    TyxPage.present(pixels, width, height, firstRow, endRow);
  },
  tyx_web_show_line: function (line) {
    TyxPage.showLine(UTF8ToString(line));
  },
  tyx_web_announce: function (kind, text) {
    TyxPage.announce(kind, UTF8ToString(text));
  },
  tyx_web_bell: function () {
    TyxPage.bell();
  },
  tyx_web_finished: function (exitCode, lastLine) {
    TyxPage.finished(exitCode, UTF8ToString(lastLine));
  },
  tyx_web_store_file: function (name, bytes, length) {
    return TyxPage.storeFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
  },
  tyx_web_file_stored: function (name) {
    return TyxPage.fileStored(UTF8ToString(name)) ? 1 : 0;
  },
  tyx_web_offer_report: function (bytes, length, mailTo, mailBody, copy) {
    TyxPage.offerReport(HEAPU8.slice(bytes, bytes + length), UTF8ToString(mailTo), UTF8ToString(mailBody), copy);
  },
  tyx_web_prefers_reduced_motion: function () {
    return TyxPage.prefersReducedMotion() ? 1 : 0;
  },
});
