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
  tyx_web_cannot_type: function (characters) {
    TyxPage.cannotType(UTF8ToString(characters));
  },
  tyx_web_show_screen: function (lines, cursorLine) {
    TyxPage.showScreen(UTF8ToString(lines), cursorLine);
  },
  tyx_web_text_screen: function (shown) {
    TyxPage.textScreenShown(shown !== 0);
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
  // The stored files as "SIZE NAME" and a NUL each, in UTF-8, written to
  // buffer when they fit with a last NUL: the bytes they take, or -1 when
  // the page may not read its storage.
  tyx_web_stored_files: function (buffer, size) {
    var files = TyxPage.storedFiles();
    if (!files) return -1;
    var text = files.map(function (file) {
      return file.size + ' ' + file.name + '\0';
    }).join('');
    var length = lengthBytesUTF8(text);
    if (length < size) stringToUTF8(text, buffer, size);
    return length;
  },
  // A stored file's length: -1 when there is none, -2 when the page may
  // not read its storage.
  tyx_web_stored_file_size: function (name) {
    var bytes = TyxPage.readStoredFile(UTF8ToString(name));
    return typeof bytes === 'number' ? -bytes : bytes.length;
  },
  tyx_web_read_stored_file: function (name, buffer, length) {
    var bytes = TyxPage.readStoredFile(UTF8ToString(name));
    if (typeof bytes !== 'number') HEAPU8.set(bytes.subarray(0, length), buffer);
  },
  tyx_web_offer_report: function (bytes, length, mailTo, mailBody, copy) {
    TyxPage.offerReport(HEAPU8.slice(bytes, bytes + length), UTF8ToString(mailTo), UTF8ToString(mailBody), copy);
  },
  tyx_web_prefers_reduced_motion: function () {
    return TyxPage.prefersReducedMotion() ? 1 : 0;
  },
});
