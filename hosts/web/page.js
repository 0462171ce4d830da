// The page around the program: the canvas, the keys (a keyboard's, a
// phone's on-screen keyboard through a hidden text field, the key bar), the
// live region for screen readers, the report's storage and download, and
// the end with its button to start again. The program calls in through
// web_library.js; the page calls the program's functions _tyx_web_*.
var TyxPage = (function () {
  'use strict';

  var kStoragePrefix = 'tyx-apply:';
  var kReportName = 'apply.nfo';
  // Kept in the hidden field so that a phone's Backspace always has
  // something to delete.
  var kSentinel = ' ';
  // The modifier bits of tyx_web_key_down.
  var kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16, kComposing = 32;

  var canvas, context, field, live, ended, lastLineText, restartButton, reportBar, saveButton, mailLink, reportNote;
  // The line the program is reading, kept in the field so that screen
  // readers echo typing and deletions as in any text field.
  var line = '';
  var wakeUp = null;
  var timer = 0;
  var composing = false;
  // With a real keyboard the sentinel stays selected: a field with a
  // selection shows no blinking caret, which would cost the waiting page a
  // repaint twice a second. Typing replaces it. Touch screens keep the caret
  // after it, as their keyboards expect.
  var selectSentinel = !(window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches);
  var report = null;
  var audio = null;
  var firstFrame = true;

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

  function sendKey(key, code, modifiers) {
    return withString(key, function (keyPointer) {
      return withString(code, function (codePointer) {
        return _tyx_web_key_down(keyPointer, codePointer, modifiers);
      });
    });
  }

  function modifiersOf(event) {
    var altGraph = event.getModifierState && event.getModifierState('AltGraph');
    return (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) | (event.altKey ? kAlt : 0) |
      (event.metaKey ? kMeta : 0) | (altGraph ? kAltGraph : 0) |
      (event.isComposing || event.keyCode === 229 ? kComposing : 0);
  }

  // Keys reach the program whenever its field has the focus, whatever
  // document.hasFocus() says (it is false in some browsers after a download).
  function onKeyDown(event) {
    if (sendKey(event.key || '', event.code || '', modifiersOf(event))) {
      event.preventDefault();
      wakeSoon();
    }
  }

  // The field holds the sentinel and, with a real keyboard, the program's
  // line after it, all selected. A phone's keyboard composes words from
  // what stands before the caret, so there the field holds the sentinel
  // alone and a composition can never repeat text.
  function resetField() {
    var value = kSentinel + (selectSentinel ? line : '');
    if (field.value !== value) field.value = value;
    field.setSelectionRange(selectSentinel ? 0 : value.length, value.length);
  }

  function showLine(text) {
    line = text;
    if (!composing) resetField();
  }

  // What the hidden field received since it was last reset: typed text,
  // a deletion or a line break. `data` is the text the event names, if any.
  function commitField(inputType, data) {
    var value = field.value;
    if (inputType === 'deleteContentBackward' || inputType === 'deleteContentForward' || value === '') {
      sendKey('Backspace', 'Backspace', 0);
    } else if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') {
      sendKey('Enter', 'Enter', 0);
    } else {
      var text = data;
      if (typeof text !== 'string') {
        // A paste or an unnamed change: what stands beside the sentinel.
        var kept = value.indexOf(kSentinel) === 0;
        text = kept ? value.slice(kSentinel.length + (selectSentinel ? line.length : 0)) : value;
      }
      if (text) withString(text, _tyx_web_text);
    }
    resetField();
    wakeSoon();
  }

  function listenToField() {
    field.addEventListener('keydown', onKeyDown);
    field.addEventListener('compositionstart', function () {
      composing = true;
    });
    field.addEventListener('compositionend', function (event) {
      composing = false;
      commitField('insertText', event.data);
    });
    field.addEventListener('input', function (event) {
      if (composing || event.isComposing) return;
      commitField(event.inputType, event.inputType === 'insertText' ? event.data : null);
    });
    // A click on the field puts a caret where it lands; select the sentinel again.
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
    var buttons = document.querySelectorAll('#keybar button');
    for (var i = 0; i < buttons.length; ++i) {
      var button = buttons[i];
      // Keep the focus, and the phone's keyboard, where it is.
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
      });
      button.addEventListener('click', function (event) {
        var key = event.currentTarget.getAttribute('data-key');
        if (key === 'Break') {
          _tyx_web_break();
        } else {
          sendKey(key, key, 0);
        }
        wakeSoon();
      });
    }
  }

  function canvasSize(entry) {
    if (entry && entry.devicePixelContentBoxSize) {
      return [entry.devicePixelContentBoxSize[0].inlineSize, entry.devicePixelContentBoxSize[0].blockSize];
    }
    var ratio = window.devicePixelRatio || 1;
    var box = entry ? entry.contentRect : canvas.getBoundingClientRect();
    return [Math.round(box.width * ratio), Math.round(box.height * ratio)];
  }

  // Where the whole picture would give a text column fewer than 8 CSS
  // pixels (a phone), the page shows the text screen zoomed to columns of
  // at least 9, the picture as wide and tall as the visual viewport allows,
  // and the key bar just above the on-screen keyboard.
  var kLegibleColumn = 8;
  var kZoomedColumn = 9;
  var zoomed = false;
  var viewColumns = -1;
  // A double tap or a pinch shows the whole screen; a double tap zooms again.
  var wholeWanted = false;
  var lastTap = null;

  function layout() {
    // The visual viewport is what an on-screen keyboard leaves; while the
    // visitor has pinched the page larger it is theirs, and the page keeps still.
    var viewport = window.visualViewport;
    var pinched = viewport && viewport.scale > 1.01;
    var width = viewport && !pinched ? viewport.width : window.innerWidth;
    var height = viewport && !pinched ? viewport.height : window.innerHeight;
    var under = byId('under').getBoundingClientRect().height;
    var wholeWidth = Math.min(width, (height - under) * 4 / 3);
    var zoom = wholeWidth / 80 < kLegibleColumn;
    if (zoom !== zoomed) {
      zoomed = zoom;
      document.body.classList.toggle('zoomed', zoom);
    }
    // Only the zoomed page follows the visual viewport: a desktop's pinch
    // leaves the page as it is.
    document.body.style.top = zoom && viewport && !pinched ? viewport.offsetTop + 'px' : '';
    document.body.style.height = zoom && !pinched ? height + 'px' : '';
    var columns = zoom && !wholeWanted ? Math.floor(canvas.getBoundingClientRect().width / kZoomedColumn) : 0;
    if (columns !== viewColumns) {
      viewColumns = columns;
      _tyx_web_view(columns);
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

  function listenToGestures() {
    field.addEventListener('pointerup', function (event) {
      if (event.pointerType !== 'touch') return;
      var now = performance.now();
      var near = lastTap && Math.abs(event.clientX - lastTap.x) < 30 && Math.abs(event.clientY - lastTap.y) < 30;
      if (near && now - lastTap.at < 350) {
        lastTap = null;
        if (zoomed) showWhole(!wholeWanted);
      } else {
        lastTap = {x: event.clientX, y: event.clientY, at: now};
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

  function start() {
    if (performance.mark) performance.mark('tyx-start');
    canvas = byId('screen');
    context = canvas.getContext('2d', {alpha: false});
    field = byId('keys');
    live = byId('live');
    ended = byId('ended');
    lastLineText = byId('last-line');
    restartButton = byId('restart');
    reportBar = byId('report');
    saveButton = byId('save');
    mailLink = byId('mail');
    reportNote = byId('report-note');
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
        if (!sendKey(key, event.code || '', modifiersOf(event)) && Array.from(key).length === 1) {
          withString(key, _tyx_web_text);
        }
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
    var line = document.createElement('p');
    line.setAttribute('data-ms', performance.now().toFixed(1));  // when it was said, for the benchmarks
    line.textContent = kind === 1 ? (text ? 'You typed: ' + text : 'You typed nothing.') : text;
    live.appendChild(line);
    while (live.childNodes.length > 40) live.removeChild(live.firstChild);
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

  function finished(exitCode, lastLine) {
    lastLineText.textContent = lastLine || 'The program has ended.';
    ended.hidden = false;
    announce(0, lastLineText.textContent);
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

// For the page's tests: what the screen says and the program's clock.
window.tyxApply = {
  screenText: function () {
    return UTF8ToString(_tyx_web_screen_text());
  },
  programMs: function () {
    return _tyx_web_program_ms();
  },
  // The window onto the text screen the canvas shows, or null.
  view: function () {
    var shown = _tyx_web_view_shown();
    return shown ? {columns: shown >> 8, rows: shown & 255} : null;
  },
};
