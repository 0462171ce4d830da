// The page around the program: the canvas, the keys (a keyboard's, a
// phone's on-screen keyboard through a hidden text field, the key bar, a
// tap on a menu item), the live region and the screen's text for screen
// readers, the report's storage and download, and the end with its button
// to start again. The program calls in through web_library.js; the page
// calls the program's functions _tyx_web_*.
var TyxPage = (function () {
  'use strict';

  var kStoragePrefix = 'tyx-apply:';
  var kReportName = 'apply.nfo';
  // The modifier bits of tyx_web_key_down.
  var kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16, kComposing = 32;
  // How long a note about a character that cannot be typed stays.
  var kNoteMs = 4000;

  var canvas, context, field, live, ended, lastLineText, lastLineSpoken, restartButton, reportBar, saveButton, mailLink,
    reportNote, typeNote, screenCopy, touchHint, breakAsk;
  var touchScreen = !!(window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches);
  // The line the program is reading, kept in the field with a real keyboard
  // so that screen readers echo typing and deletions as in any text field.
  // A phone's keyboard composes words from what stands before the caret, so
  // there the field is emptied after every commit instead.
  var line = '';
  var wakeUp = null;
  var timer = 0;
  // An input method's composition: its text so far, and whether the page
  // has already given it to the program (a key of the page's own ended it).
  var composing = false;
  var composition = '';
  var compositionTaken = false;
  var swallowed = null;  // the text of a composition the page took, while its end passes
  var report = null;
  var audio = null;
  var firstFrame = true;
  var atStake = false;  // a text screen is up: leaving asks first
  var noteTimer = 0;

  function byId(id) {
    return document.getElementById(id);
  }

  // Resumes the program, once the current event has been handled.
  function wake() {
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    if (!wakeUp) return;
    var resume = wakeUp;
    wakeUp = null;
    resume();
  }

  function wakeSoon() {
    Promise.resolve().then(wake);
  }

  function sleep(timeoutMs, resume) {
    wakeUp = resume;
    if (timeoutMs >= 0) timer = setTimeout(wake, Math.ceil(timeoutMs));
  }

  // Calls fn with text as a C string on the stack.
  function withString(text, fn) {
    var top = stackSave();
    try {
      var size = lengthBytesUTF8(text) + 1;
      var pointer = stackAlloc(size);
      stringToUTF8(text, pointer, size);
      return fn(pointer);
    } finally {
      stackRestore(top);
    }
  }

  // The first key or text the visitor gives: the touch screen's hint has done its work.
  function firstKey() {
    if (touchHint && !touchHint.hidden) touchHint.hidden = true;
  }

  function sendKey(key, code, modifiers) {
    firstKey();
    return withString(key, function (keyPointer) {
      return withString(code, function (codePointer) {
        return _tyx_web_key_down(keyPointer, codePointer, modifiers);
      });
    });
  }

  function sendText(text) {
    firstKey();
    withString(text, _tyx_web_text);
  }

  function modifiersOf(event) {
    var altGraph = event.getModifierState && event.getModifierState('AltGraph');
    return (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) | (event.altKey ? kAlt : 0) |
      (event.metaKey ? kMeta : 0) | (altGraph ? kAltGraph : 0) |
      (event.isComposing || event.keyCode === 229 ? kComposing : 0);
  }

  // The controls under the picture that can take the focus now.
  function visibleControls() {
    return Array.prototype.filter.call(document.querySelectorAll('#under button, #under a[href]'), function (control) {
      return control.getClientRects().length > 0;
    });
  }

  // Keys reach the program whenever its field has the focus, whatever
  // document.hasFocus() says (it is false in some browsers after a download).
  function onKeyDown(event) {
    // Shift+Tab leaves the picture for the controls under it.
    if (event.key === 'Tab' && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
      var controls = visibleControls();
      if (controls.length) {
        event.preventDefault();
        controls[controls.length - 1].focus();
      }
      return;
    }
    if (sendKey(event.key || '', event.code || '', modifiersOf(event))) {
      event.preventDefault();
      wakeSoon();
    }
  }

  // The field holds nothing, or with a real keyboard the program's line,
  // the caret at its end.
  function resetField() {
    var value = touchScreen ? '' : line;
    if (field.value !== value) field.value = value;
    if (document.activeElement === field && (field.selectionStart !== value.length || field.selectionEnd !== value.length)) {
      field.setSelectionRange(value.length, value.length);
    }
  }

  function showLine(text) {
    line = text;
    if (!composing) resetField();
  }

  // What the hidden field received since it was last reset: typed text,
  // a deletion or a line break. `data` is the text the event names, if any.
  function commitField(inputType, data) {
    var value = field.value;
    if (inputType === 'deleteContentBackward' || inputType === 'deleteContentForward' ||
        (value.length < line.length && !touchScreen)) {
      sendKey('Backspace', 'Backspace', 0);
    } else if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') {
      sendKey('Enter', 'Enter', 0);
    } else {
      var text = data;
      if (typeof text !== 'string') {
        // A paste or an unnamed change: what was added to the line.
        var kept = !touchScreen && value.indexOf(line) === 0;
        text = kept ? value.slice(line.length) : value;
      }
      if (text) sendText(text);
    }
    resetField();
    wakeSoon();
  }

  // Ends a running composition before the page sends a key of its own (the
  // key bar, a tap on a menu item), so that the word being composed lands
  // in the answer it was typed for, not in the next. Moving the focus makes
  // the browser commit it (its compositionend comes at once in most); where
  // it does not, the page gives the program the text it has seen and lets
  // the composition's own end pass.
  function endComposition() {
    if (!composing) return;
    field.blur();
    field.focus({preventScroll: true});
    if (!composing) return;
    composing = false;
    compositionTaken = true;
    composeText('');
    if (composition) sendText(composition);
    composition = '';
    resetField();
  }

  // Shows the word being composed where it will stand.
  function composeText(text) {
    withString(text, _tyx_web_compose);
    wakeSoon();
  }

  function listenToField() {
    field.addEventListener('keydown', onKeyDown);
    field.addEventListener('compositionstart', function () {
      composing = true;
      compositionTaken = false;
      composition = '';
    });
    field.addEventListener('compositionupdate', function (event) {
      if (!composing) return;
      composition = event.data || '';
      composeText(composition);
    });
    field.addEventListener('compositionend', function (event) {
      if (compositionTaken) {
        // The page gave its text to the program already: neither this end
        // nor the input that may come with it is news.
        compositionTaken = false;
        swallowed = event.data || '';
        setTimeout(function () {
          swallowed = null;
        }, 0);
        resetField();
        return;
      }
      composing = false;
      composition = '';
      composeText('');
      commitField('insertText', event.data);
    });
    field.addEventListener('input', function (event) {
      if (composing || event.isComposing) return;
      if (compositionTaken && event.inputType === 'insertCompositionText') return;
      if (swallowed !== null && (event.data === swallowed || event.inputType === 'insertCompositionText')) {
        swallowed = null;
        resetField();
        return;
      }
      commitField(event.inputType, event.inputType === 'insertText' ? event.data : null);
    });
    // A click on the field puts a caret where it lands; move it to the end.
    var reselect = function () {
      if (!composing) resetField();
    };
    field.addEventListener('focus', reselect);
    field.addEventListener('pointerup', reselect);
    // A click or tap anywhere on the picture lands on the field over it;
    // elsewhere on the page, give it the focus back.
    document.addEventListener('pointerup', function (event) {
      if (!event.target.closest || !event.target.closest('button, a')) field.focus({preventScroll: true});
    });
    // A key typed while nothing else has the focus (after a download, say)
    // gives the field the focus back and reaches the program.
    document.addEventListener('keydown', function (event) {
      if (event.target === field || (event.target.closest && event.target.closest('button, a, input'))) return;
      if (!ended.hidden) return;
      field.focus({preventScroll: true});
      onKeyDown(event);
    });
    resetField();
  }

  function listenToKeyBar() {
    var buttons = document.querySelectorAll('#keybar button[data-key], #break-ask button');
    for (var i = 0; i < buttons.length; ++i) {
      // Keep the focus, and the phone's keyboard, where it is.
      buttons[i].addEventListener('pointerdown', function (event) {
        event.preventDefault();
      });
    }
    byId('keybar').addEventListener('click', function (event) {
      var button = event.target.closest && event.target.closest('button[data-key]');
      if (!button) return;
      var key = button.getAttribute('data-key');
      endComposition();
      if (key === 'Break') {
        // Break ends the program and loses the answers: asked once first.
        breakAsk.hidden = false;
        announce(0, breakAsk.textContent.replace(/\s+/g, ' ').trim());
        return;
      }
      breakAsk.hidden = true;
      sendKey(key, key, 0);
      wakeSoon();
    });
    byId('break-yes').addEventListener('click', function () {
      breakAsk.hidden = true;
      firstKey();
      _tyx_web_break();
      wakeSoon();
    });
    byId('break-no').addEventListener('click', function () {
      breakAsk.hidden = true;
      field.focus({preventScroll: true});
    });
  }

  function canvasSize(entry) {
    if (entry && entry.devicePixelContentBoxSize) {
      return [entry.devicePixelContentBoxSize[0].inlineSize, entry.devicePixelContentBoxSize[0].blockSize];
    }
    var ratio = window.devicePixelRatio || 1;
    var box = entry ? entry.contentRect : canvas.getBoundingClientRect();
    return [Math.round(box.width * ratio), Math.round(box.height * ratio)];
  }

  // The page's layout (index.html's TyxLayout: the zoomed page of a phone,
  // its columns of at least 9 CSS px), told to the program.
  var zoomed = false;
  var viewColumns = -1;
  // A double tap or a pinch shows the whole screen; a double tap zooms again.
  var wholeWanted = false;
  var lastTap = null;

  function layout() {
    var shown = TyxLayout.apply(wholeWanted);
    zoomed = shown.zoomed;
    if (shown.columns !== viewColumns) {
      viewColumns = shown.columns;
      _tyx_web_view(viewColumns);
      wakeSoon();
    }
  }

  function resizeTo(size, tell) {
    // Setting the size clears the canvas, so only a new size is set and told.
    var same = canvas.width === size[0] && canvas.height === size[1];
    if (same && !tell) return;
    if (!same) {
      canvas.width = size[0];
      canvas.height = size[1];
    }
    _tyx_web_resize(size[0], size[1]);
    wakeSoon();
  }

  function showWhole(whole) {
    wholeWanted = whole;
    layout();
  }

  // Touch on the picture: a drag moves the zoomed window (the picture
  // follows the finger), a tap on a menu item presses its key, a double tap
  // shows the whole screen or zooms again, a pinch shows the whole screen.
  var kDragStart = 10;  // CSS px a finger moves before a touch is a drag
  function listenToGestures() {
    var drag = null;
    field.addEventListener('pointerdown', function (event) {
      if (event.pointerType !== 'touch') return;
      drag = {x: event.clientX, y: event.clientY, lastX: event.clientX, lastY: event.clientY, moved: false};
    });
    field.addEventListener('pointermove', function (event) {
      if (!drag || event.pointerType !== 'touch') return;
      if (!drag.moved && Math.abs(event.clientX - drag.x) + Math.abs(event.clientY - drag.y) < kDragStart) return;
      drag.moved = true;
      var ratio = canvas.width / (canvas.getBoundingClientRect().width || 1);
      _tyx_web_pan(Math.round((event.clientX - drag.lastX) * ratio), Math.round((event.clientY - drag.lastY) * ratio));
      drag.lastX = event.clientX;
      drag.lastY = event.clientY;
      wakeSoon();
    });
    field.addEventListener('pointercancel', function () {
      drag = null;
    });
    field.addEventListener('pointerup', function (event) {
      if (event.pointerType !== 'touch') return;
      var dragged = drag && drag.moved;
      drag = null;
      if (dragged) return;
      var now = performance.now();
      var near = lastTap && Math.abs(event.clientX - lastTap.x) < 30 && Math.abs(event.clientY - lastTap.y) < 30;
      if (near && now - lastTap.at < 350) {
        lastTap = null;
        if (zoomed) showWhole(!wholeWanted);
        return;
      }
      lastTap = {x: event.clientX, y: event.clientY, at: now};
      var box = canvas.getBoundingClientRect();
      var ratio = canvas.width / (box.width || 1);
      var x = Math.round((event.clientX - box.left) * ratio);
      var y = Math.round((event.clientY - box.top) * ratio);
      endComposition();
      if (_tyx_web_tap(x, y)) {
        firstKey();
        wakeSoon();
      }
    });
    field.addEventListener('touchstart', function (event) {
      if (event.touches.length >= 2 && zoomed) showWhole(true);
    }, {passive: true});
  }

  function listenToSize() {
    listenToGestures();
    layout();
    window.addEventListener('resize', layout);
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', layout);
      window.visualViewport.addEventListener('scroll', layout);
    }
    // The program is told the size even when the canvas has it already
    // (the menu's first picture, drawn while the program loaded).
    resizeTo(canvasSize(null), true);
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', function () {
        resizeTo(canvasSize(null));
      });
      return;
    }
    var observer = new ResizeObserver(function (entries) {
      layout();
      resizeTo(canvasSize(entries[entries.length - 1]));
    });
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (error) {
      observer.observe(canvas);
    }
  }

  function listenToVisibility() {
    var tell = function () {
      _tyx_web_visibility(document.visibilityState === 'hidden' ? 1 : 0);
      wakeSoon();
    };
    document.addEventListener('visibilitychange', tell);
    tell();
  }

  // The look choice: sharp pixels, or a VGA monitor's where the canvas has
  // room for it (as the window's --look=monitor), remembered by the browser.
  var kLookSetting = 'tyx-apply-setting:look';

  function listenToLook() {
    var choice = byId('look');
    if (!choice) return;
    try {
      choice.checked = localStorage.getItem(kLookSetting) === 'monitor';
    } catch (error) {
      // No storage: sharp, as always.
    }
    var tell = function () {
      _tyx_web_look(choice.checked ? 1 : 0);
      wakeSoon();
    };
    choice.addEventListener('change', function () {
      try {
        localStorage.setItem(kLookSetting, choice.checked ? 'monitor' : 'sharp');
      } catch (error) {
        // Kept for this visit only.
      }
      tell();
      field.focus({preventScroll: true});
    });
    tell();
  }

  // While a questionnaire runs, leaving or reloading the page asks first.
  function onBeforeUnload(event) {
    event.preventDefault();
    event.returnValue = '';
    return '';
  }

  function textScreenShown(shown) {
    if (shown === atStake) return;
    atStake = shown;
    if (shown) window.addEventListener('beforeunload', onBeforeUnload);
    else window.removeEventListener('beforeunload', onBeforeUnload);
  }

  function start() {
    if (performance.mark) performance.mark('tyx-start');
    canvas = byId('screen');
    context = canvas.getContext('2d', {alpha: false});
    field = byId('keys');
    live = byId('live');
    ended = byId('ended');
    lastLineText = byId('last-line');
    lastLineSpoken = byId('last-line-spoken');
    restartButton = byId('restart');
    reportBar = byId('report');
    saveButton = byId('save');
    mailLink = byId('mail');
    reportNote = byId('report-note');
    typeNote = byId('type-note');
    screenCopy = byId('screen-copy');
    touchHint = byId('touch-hint');
    breakAsk = byId('break-ask');
    var keysToggle = byId('keys-toggle');
    keysToggle.addEventListener('click', function () {
      var help = byId('help');
      help.hidden = !help.hidden;
      keysToggle.setAttribute('aria-expanded', String(!help.hidden));
    });
    listenToField();
    listenToKeyBar();
    listenToSize();
    listenToVisibility();
    listenToLook();
    restartButton.addEventListener('click', function () {
      ended.hidden = true;
      field.focus({preventScroll: true});
      _tyx_web_restart();
      wakeSoon();
    });
    saveButton.addEventListener('click', saveReport);
    field.focus({preventScroll: true});
    takeEarlyKeys();
  }

  // Keys typed at the menu's first picture, before the program had started
  // (index.html kept them), reach it once its session has begun and waits.
  function takeEarlyKeys() {
    if (typeof TyxEarlyKeys === 'undefined') return;
    document.removeEventListener('keydown', TyxEarlyKeys.keep, true);
    var keys = TyxEarlyKeys.splice(0);
    if (!keys.length) return;
    setTimeout(function () {
      keys.forEach(function (event) {
        // A character would have been typed into the field.
        var key = event.key || '';
        if (!sendKey(key, event.code || '', modifiersOf(event)) && Array.from(key).length === 1) sendText(key);
      });
      wake();
    }, 0);
  }

  function present(pixels, width, height, firstRow, endRow) {
    if (canvas.width !== width || canvas.height !== height) return;  // a new size is on its way
    var rows = endRow - firstRow;
    var data = new Uint8ClampedArray(HEAPU8.buffer, pixels + firstRow * width * 4, rows * width * 4);
    context.putImageData(new ImageData(data, width, rows), 0, firstRow);
    if (firstFrame && performance.mark) {
      firstFrame = false;
      performance.mark('tyx-program-frame');
      // Unless the menu's first picture came before.
      if (!performance.getEntriesByName('tyx-first-frame').length) performance.mark('tyx-first-frame');
    }
  }

  function announce(kind, text) {
    var said = document.createElement('p');
    said.setAttribute('data-ms', performance.now().toFixed(1));  // when it was said, for the benchmarks
    said.textContent = kind === 1 ? (text ? 'You typed: ' + text : 'You typed nothing.') : text;
    live.appendChild(said);
    while (live.childNodes.length > 100) live.removeChild(live.firstChild);
  }

  // The screen as lines a screen reader's reading keys can walk, the
  // cursor's line marked.
  function showScreen(text, cursorLine) {
    var lines = text.split('\n');
    var rows = document.createDocumentFragment();
    lines.forEach(function (content, i) {
      var row = document.createElement('p');
      row.textContent = i === cursorLine ? (content ? content + ' (cursor)' : '(cursor)') : content;
      if (i === cursorLine) row.setAttribute('aria-current', 'true');
      rows.appendChild(row);
    });
    while (screenCopy.firstChild) screenCopy.removeChild(screenCopy.firstChild);
    screenCopy.appendChild(rows);
  }

  // Characters the program cannot take: said once, for a while, under the
  // picture and in the live region.
  function cannotType(characters) {
    var text = characters + ' cannot be typed here';
    if (!typeNote.hidden && typeNote.textContent === text) return;
    typeNote.textContent = text;
    typeNote.hidden = false;
    announce(0, text);
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () {
      typeNote.hidden = true;
    }, kNoteMs);
  }

  // A short beep near the PC speaker's, when the page may sound.
  function bell() {
    try {
      if (!audio) audio = new (window.AudioContext || window.webkitAudioContext)();
      var oscillator = audio.createOscillator();
      var gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = 896;
      gain.gain.value = 0.05;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + 0.2);
    } catch (error) {
      // No sound here: the bell is never a reason to fail.
    }
  }

  // A control key's "^C" as words, for screen readers.
  function spoken(text) {
    return /^\^[@-_]$/.test(text) ? 'Control ' + text.charAt(1) : text;
  }

  function finished(exitCode, lastLine) {
    var shown = lastLine || 'The program has ended.';
    lastLineText.textContent = shown;
    lastLineSpoken.textContent = spoken(shown);
    ended.hidden = false;
    breakAsk.hidden = true;
    line = '';
    composing = false;
    field.value = '';
    announce(0, spoken(shown));
    announce(0, 'A button under the picture: Start again.');
    document.documentElement.setAttribute('data-exit-code', String(exitCode));
    restartButton.focus({preventScroll: true});
  }

  function bytesToString(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 4096) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    return text;
  }

  // 0 stored, 1 the storage is full, 2 the page may not store.
  function storeFile(name, bytes) {
    try {
      localStorage.setItem(kStoragePrefix + name, bytesToString(bytes));
      return 0;
    } catch (error) {
      return error && (error.name === 'QuotaExceededError' || error.code === 22) ? 1 : 2;
    }
  }

  function fileStored(name) {
    try {
      return localStorage.getItem(kStoragePrefix + name) !== null;
    } catch (error) {
      return false;
    }
  }

  // The stored files with their sizes, or null when the page may not read
  // its storage.
  function storedFiles() {
    try {
      var files = [];
      for (var i = 0; i < localStorage.length; i++) {
        var key = localStorage.key(i);
        if (key === null || key.indexOf(kStoragePrefix) !== 0) continue;
        files.push({name: key.slice(kStoragePrefix.length), size: localStorage.getItem(key).length});
      }
      return files;
    } catch (error) {
      return null;
    }
  }

  // A stored file's bytes; 1 when there is none, 2 when the page may not
  // read its storage.
  function readStoredFile(name) {
    try {
      var text = localStorage.getItem(kStoragePrefix + name);
      if (text === null) return 1;
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return bytes;
    } catch (error) {
      return 2;
    }
  }

  // Saves the report to the visitor's device; false when the browser
  // refused the download.
  function saveReport() {
    if (!report) return false;
    var url = null;
    try {
      url = URL.createObjectURL(new Blob([report.bytes], {type: 'application/octet-stream'}));
      var link = document.createElement('a');
      link.href = url;
      link.download = kReportName;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () {
        URL.revokeObjectURL(url);
      }, 60000);
      return true;
    } catch (error) {
      if (url) URL.revokeObjectURL(url);
      return false;
    }
  }

  // Why the page's storage kept no copy, by the code storeFile answered.
  var kNoCopy = {
    1: 'No copy could be kept on this device: its storage for this page is full.',
    2: 'No copy could be kept on this device: the browser does not let this page store data.',
  };

  // copy: storeFile's answer for the copy kept in the page's storage.
  function offerReport(bytes, mailTo, mailBody, copy) {
    report = {bytes: bytes};
    mailLink.href = 'mailto:' + encodeURI(mailTo) + '?subject=' + encodeURIComponent(kReportName) +
      '&body=' + encodeURIComponent(mailBody);
    mailLink.textContent = 'E-mail it to ' + mailTo;
    reportBar.hidden = false;
    var saved = saveReport();
    var notes = [];
    if (!saved) notes.push('The browser could not save apply.nfo. Press Save apply.nfo again.');
    if (kNoCopy[copy]) notes.push(kNoCopy[copy]);
    reportNote.textContent = notes.join(' ');
    reportNote.hidden = notes.length === 0;
    // The answers are in the report now: leaving loses nothing.
    textScreenShown(false);
    announce(0, (saved ? 'apply.nfo saved.' : 'apply.nfo not saved.') + (notes.length ? ' ' + notes.join(' ') : ''));
    announce(0, 'Buttons under the picture: Save apply.nfo again, ' + mailLink.textContent + '.');
  }

  function prefersReducedMotion() {
    return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  return {
    start: start,
    sleep: sleep,
    present: present,
    announce: announce,
    showLine: showLine,
    showScreen: showScreen,
    cannotType: cannotType,
    textScreenShown: textScreenShown,
    bell: bell,
    finished: finished,
    storeFile: storeFile,
    fileStored: fileStored,
    storedFiles: storedFiles,
    readStoredFile: readStoredFile,
    offerReport: offerReport,
    prefersReducedMotion: prefersReducedMotion,
  };
})();

// For the page's tests: what the screen says (with the word being composed,
// when asked) and the program's clock.
window.tyxApply = {
  screenText: function (composed) {
    return UTF8ToString(_tyx_web_screen_text(composed ? 1 : 0));
  },
  programMs: function () {
    return _tyx_web_program_ms();
  },
  // The window onto the screen the canvas shows, or null for the whole
  // picture; `area`: where it lies on the canvas, in device pixels.
  view: function () {
    var shown = JSON.parse(UTF8ToString(_tyx_web_view_shown()));
    if (!shown || !shown.columns) return null;
    return {columns: shown.columns, rows: shown.rows, column: shown.column, row: shown.row,
      area: {x: shown.x, y: shown.y, width: shown.width, height: shown.height}};
  },
  // Where the canvas shows the picture or the window, in device pixels.
  area: function () {
    var shown = JSON.parse(UTF8ToString(_tyx_web_view_shown()));
    return shown && {x: shown.x, y: shown.y, width: shown.width, height: shown.height};
  },
};
