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

  // --language ja|en, and --record NAME, --replay NAME, --save-to NAME and --screenshot NAME from
  // the address (?record=NAME ...): NAME is a plain file name in the user's
  // folder, so the address can name nothing else.
  function argumentsFromAddress() {
    var args = [];
    var query = new URLSearchParams(window.location.search);
    var language = query.get('language');   // ?language=ja|en, as --language
    if (language === 'ja' || language === 'en') args.push('--language', language);
    ['record', 'replay', 'save-to', 'screenshot'].forEach(function (option) {
      var name = query.get(option);
      if (name === null) return;
      if (!/^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/.test(name)) {
        console.error('vaduvadoz: ' + option + ' wants a plain file name, not ' + JSON.stringify(name));
        return;
      }
      args.push('--' + option, userFolder + '/' + name);
    });
    return args;
  }
  if (!Module.arguments) Module.arguments = argumentsFromAddress();

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (new URLSearchParams(window.location.search).has('log')) ENV.VADUVADOZ_LOG = '1';
    FS.mkdirTree(userFolder);
    FS.mount(IDBFS, {}, userFolder);
    addRunDependency('vaduvadoz-user-folder');
    FS.syncfs(true, function (error) {
      if (error) console.error('vaduvadoz: the browser\'s saved files cannot be read: ' + error);
      removeRunDependency('vaduvadoz-user-folder');
    });
  });

  // A page that is hidden (another tab, a phone's app switch) or closed saves
  // the player's game first: both fire visibilitychange, a closing tab also
  // pagehide. The program cannot run then (it may not be called while it
  // sleeps between frames), so the page writes the record it offered
  // (Module.pageRecord: the save while the player's game plays) as the
  // program's autosave does: the old save kept as .bak when it is whole, a
  // temporary file renamed over the save, all put in IndexedDB.
  // Module.pageSaves counts the saves made so.
  function replaceFile(path, bytes) {
    FS.writeFile(path + '.tmp', bytes);
    FS.rename(path + '.tmp', path);
  }
  function saveForPage() {
    var record = Module.pageRecord;
    if (!record || Module.exitStatus !== undefined) return;
    try {
      var bytes = HEAPU8.slice(record.address, record.address + record.size);
      try {
        var old = FS.readFile(record.path);
        if (old.length === record.size) replaceFile(record.path + '.bak', old);
      } catch (e) { /* no save yet */ }
      replaceFile(record.path, bytes);
      Module.pageSaves = (Module.pageSaves || 0) + 1;
      persist();
    } catch (e) {
      console.error('vaduvadoz: the page could not save: ' + e);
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
