// page.js - the program's side of the page (linked in before the program's
// own code): the user's folder kept in the browser's IndexedDB, the program's
// arguments from the page's address, and the end of a run.
//
// The user's folder (the save, the settings, journals) is Emscripten's IDBFS,
// read back before the program starts and written out after every file the
// program replaces (plain_file_posix.cpp calls Module.persistFiles) and when
// the program ends.

(function () {
  var userFolder = '/home/web_user/.local/share/vaduvadoz';
  var persisting = false;
  var persistAgain = false;
  var persistWaiters = [];

  // Writes the user's folder out to IndexedDB; one write at a time, and a
  // write asked for meanwhile follows it.
  function persist(done) {
    if (done) persistWaiters.push(done);
    if (persisting) {
      persistAgain = true;
      return;
    }
    persisting = true;
    FS.syncfs(false, function (error) {
      persisting = false;
      if (error) console.error('vaduvadoz: the save could not be kept in the browser: ' + error);
      if (persistAgain) {
        persistAgain = false;
        persist();
        return;
      }
      var waiters = persistWaiters;
      persistWaiters = [];
      waiters.forEach(function (f) { f(error); });
      Module.persistedCount = (Module.persistedCount || 0) + 1;
    });
  }
  Module.persistFiles = persist;

  // --language CODE, and --record NAME, --replay NAME, --save-to NAME and --screenshot NAME from
  // the address (?record=NAME ...): NAME is a plain file name in the user's
  // folder, so the address can name nothing else. An empty or other name is
  // refused: the game does not start (status 2, as the program refuses a
  // wrong command line) and the page says why.
  var refused = null;
  function argumentsFromAddress() {
    var args = [];
    var query = new URLSearchParams(window.location.search);
    // ?language=CODE, as --language: a code or a tag ("fr", "fr-CA"); the game
    // says so of one it is not built in and shows English, as the page does.
    var language = query.get('language');
    if (language !== null && /^[A-Za-z]{2,3}([-_][A-Za-z0-9]{1,8})?$/.test(language)) args.push('--language', language);
    ['record', 'replay', 'save-to', 'screenshot'].forEach(function (option) {
      var name = query.get(option);
      if (name === null || refused) return;
      if (!/^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/.test(name)) {
        refused = { option: option, name: name };
        return;
      }
      args.push('--' + option, userFolder + '/' + name);
    });
    return args;
  }
  if (!Module.arguments) Module.arguments = argumentsFromAddress();
  if (refused) {
    console.error('vaduvadoz: ' + refused.option + ' wants a plain file name (letters, digits, ".", "_", "-"), not ' +
                  JSON.stringify(refused.name) + ': the game does not start');
    Module.noInitialRun = true;
    Module.exitStatus = 2;
    if (Module.onRefused) Module.onRefused(refused.option, refused.name);
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (new URLSearchParams(window.location.search).has('log')) ENV.VADUVADOZ_LOG = '1';
    FS.mkdirTree(userFolder);
    FS.mount(IDBFS, {}, userFolder);
    addRunDependency('vaduvadoz-user-folder');
    FS.syncfs(true, function (error) {
      if (error) console.error('vaduvadoz: the browser\'s saved files cannot be read: ' + error);
      restoreFromStorage();
      removeRunDependency('vaduvadoz-user-folder');
    });
  });

  // The page keeps the player's game itself, for the program cannot run when
  // the page goes (it may not be called while it sleeps between frames), and
  // a page may go at any moment: a tab hidden (another tab, a phone's app
  // switch), reloaded or closed, the whole browser closed. The record it
  // keeps is the one the program offers (Module.pageRecord: the save while
  // the player's game plays):
  // - every two seconds while it changes, into the save in IndexedDB, as a
  //   replacing write (a temporary file renamed over it): what a browser
  //   that ends its pages without letting them run (its fast shutdown)
  //   keeps;
  // - when the page is hidden or closed (visibilitychange, pagehide), the
  //   same, the old save first kept as .bak when it is whole, and at once in
  //   localStorage as well: IndexedDB's write is finished by the browser in
  //   its own time, which a closing page may not leave it, and localStorage's
  //   is done when the call returns.
  // The next visit starts from the newer of the two (the localStorage copy
  // written after the file it finds, or no file at all). Module.pageSaves
  // counts the saves made when hidden or closed, Module.pageKeeps the
  // writes every few seconds; Module.pageSaveMs is the longest a save took
  // on the page's main thread.
  var storageKey = 'vaduvadoz-record';
  var keptBytes = null;   // the record as last written by the page or offered unchanged
  function replaceFile(path, bytes) {
    FS.writeFile(path + '.tmp', bytes);
    FS.rename(path + '.tmp', path);
  }
  // The save replaced, the old one first kept as .bak when it is whole
  // (withBackup), then the user's folder written out to IndexedDB.
  function writeSave(path, bytes, withBackup) {
    if (withBackup) {
      try {
        var old = FS.readFile(path);
        if (old.length === bytes.length) replaceFile(path + '.bak', old);
      } catch (e) { /* no save yet */ }
    }
    replaceFile(path, bytes);
    persist();
  }
  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text);
  }
  function fromBase64(text) {
    var s = atob(text), bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }
  function timed(work) {
    var start = performance.now();
    work();
    Module.pageSaveMs = Math.max(Module.pageSaveMs || 0, performance.now() - start);
  }
  function offeredBytes() {
    var record = Module.pageRecord;
    if (!record || Module.exitStatus !== undefined) return null;
    return HEAPU8.slice(record.address, record.address + record.size);
  }
  function saveForPage() {
    var record = Module.pageRecord, bytes = offeredBytes();
    if (!bytes) return;
    timed(function () {
      try {
        localStorage.setItem(storageKey, JSON.stringify({ path: record.path, stamp: Date.now(), record: toBase64(bytes) }));
      } catch (e) {
        console.warn('vaduvadoz: the page could not keep the game in localStorage: ' + e);
      }
      try {
        writeSave(record.path, bytes, true);
        keptBytes = bytes;
        Module.pageSaves = (Module.pageSaves || 0) + 1;
      } catch (e) {
        console.error('vaduvadoz: the page could not save: ' + e);
      }
    });
  }
  function keepWhileChanging() {
    var record = Module.pageRecord, bytes = offeredBytes();
    if (!bytes || sameBytes(bytes, keptBytes)) return;
    if (keptBytes === null) {   // the record as the game started: the save holds it
      keptBytes = bytes;
      return;
    }
    timed(function () {
      try {
        writeSave(record.path, bytes, false);
        keptBytes = bytes;
        Module.pageKeeps = (Module.pageKeeps || 0) + 1;
      } catch (e) {
        console.error('vaduvadoz: the page could not keep the game: ' + e);
      }
    });
  }
  setInterval(keepWhileChanging, 2000);
  // Before the program starts: the game kept in localStorage when it is newer
  // than the save found in IndexedDB (or there is none), put in its place.
  function restoreFromStorage() {
    var kept;
    try {
      kept = JSON.parse(localStorage.getItem(storageKey) || 'null');
    } catch (e) {
      kept = null;
    }
    if (!kept || typeof kept.path !== 'string' || kept.path.indexOf(userFolder + '/') !== 0) return;
    var bytes = fromBase64(kept.record), file = null;
    try {
      file = FS.stat(kept.path);
    } catch (e) { /* no save */ }
    if (file && new Date(file.mtime).getTime() > kept.stamp) return;
    try {
      if (file && sameBytes(FS.readFile(kept.path), bytes)) return;
      writeSave(kept.path, bytes, true);
      Module.pageRestored = true;
    } catch (e) {
      console.error('vaduvadoz: the page could not put back the game it kept: ' + e);
    }
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') saveForPage();
  });
  Module.game = Module.game || {};
  Module.game.saveNow = saveForPage;   // the page's controls may save at any moment too
  window.addEventListener('pagehide', saveForPage);

  // The run's end (F12, a replay's end): the files are written out, then the
  // page is told.
  var pageExit = Module.onExit;
  Module.onExit = function (status) {
    persist(function () {
      Module.exitStatus = status;
      if (pageExit) pageExit(status);
    });
  };
})();
