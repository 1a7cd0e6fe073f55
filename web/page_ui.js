// page_ui.js - the page around the game: its loader's progress, its buttons,
// the touch screen's keys, and its words in the player's language.
//
// The words: the page's Japanese is the message id of the game's catalogues
// (po/<language>.po, compiled as <language>.mo beside the page); the page
// speaks the language the game does: the one ?language= names in the
// address, else the browser's, where the game is built in it
// (builtLanguages, languages.js), and English elsewhere.
'use strict';
function builtLanguageOf(name) {
  var code = /^([a-z]{2,3})(?:[-_.@]|$)/i.exec(name || '');
  if (!code) return null;
  code = code[1].toLowerCase();
  return builtLanguages.indexOf(code) >= 0 ? code : null;
}
var pageLanguage = (function () {
  var asked = new URLSearchParams(window.location.search).get('language');
  if (asked !== null) return builtLanguageOf(asked) || 'en';
  return builtLanguageOf(navigator.language) || 'en';
})();
var pageCatalogue = null;   // message id -> translation, once the catalogue has come

function tr(japanese) {
  return pageCatalogue && pageCatalogue[japanese] ? pageCatalogue[japanese] : japanese;
}

// A compiled catalogue (.mo): magic, revision, count, the ids' table and the
// translations' table (length and offset each).
function readCatalogue(buffer) {
  var view = new DataView(buffer);
  if (buffer.byteLength < 28) return {};
  var little = view.getUint32(0, true) === 0x950412de;
  if (!little && view.getUint32(0, false) !== 0x950412de) return {};
  var count = view.getUint32(8, little), ids = view.getUint32(12, little), texts = view.getUint32(16, little);
  var decoder = new TextDecoder('utf-8');
  var words = {};
  var piece = function (table, i) {
    var length = view.getUint32(table + 8 * i, little), offset = view.getUint32(table + 8 * i + 4, little);
    return decoder.decode(new Uint8Array(buffer, offset, length));
  };
  for (var i = 0; i < count && ids + 8 * i + 8 <= buffer.byteLength; i++) {
    var id = piece(ids, i);
    if (id) words[id] = piece(texts, i);
  }
  return words;
}

// The page's own words, put in place (each element's Japanese as written).
function putWords() {
  document.documentElement.lang = pageLanguage;
  var words = [
    ['fullscreen', tr('全画面')], ['pause', tr('一時停止')], ['mute', tr('消音')], ['guide', tr('ガイド')],
    ['again', tr('もう一度遊ぶ')], ['ended-text', tr('セーブしました。')],
  ];
  words.forEach(function (w) { document.getElementById(w[0]).textContent = w[1]; });
  var html = [
    ['drop-left', tr('← 左から'), tr('投入・長押しで連続')], ['drop-right', tr('右から →'), tr('投入・長押しで連続')],
    ['space', 'Space', tr('押す')],
  ];
  html.forEach(function (w) {
    var button = document.getElementById(w[0]);
    button.textContent = w[1];
    button.appendChild(document.createElement('br'));
    var small = document.createElement(w[0] === 'space' ? 'span' : 'small');
    small.textContent = w[2];
    button.appendChild(small);
  });
  var status = document.getElementById('status');
  if (status.textContent === '読み込んでいます...') status.textContent = tr('読み込んでいます...');
  if (endedWords) showEnded();
}

// The box the page shows when the run has ended or cannot start: its words
// (made again when the catalogue comes) and the game's last message.
var endedWords = null, lastMessage = '';
function showEnded(words) {
  if (words) endedWords = words;
  document.getElementById('ended-text').textContent = endedWords();
  var detail = document.getElementById('ended-detail');
  detail.textContent = lastMessage;
  detail.style.display = lastMessage ? 'block' : 'none';
  document.getElementById('loading').style.display = 'none';
  document.getElementById('ended').style.display = 'block';
}
if (pageLanguage !== 'ja') {
  fetch(pageLanguage + '.mo').then(function (r) { return r.ok ? r.arrayBuffer() : null; }).then(function (buffer) {
    if (buffer) pageCatalogue = readCatalogue(buffer);
    putWords();
  }).catch(function () { /* the page stays in Japanese */ });
}

'use strict';
var canvas = document.getElementById('canvas');
var statusLine = document.getElementById('status');
var progress = document.getElementById('progress');

var Module = {
  canvas: canvas,
  print: function (text) { console.log(text); },
  printErr: function (text) {
    console.warn(text);
    if (/^vaduvadoz: /.test(text)) lastMessage = text.replace(/^vaduvadoz: /, '');
  },
  // Emscripten's loader reports "Downloading data... (done/total)" while the
  // packs, the music and the font arrive, then "" when the program runs.
  setStatus: function (text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) {
      progress.value = Number(m[1]) / Number(m[2]);
      statusLine.textContent = tr('読み込んでいます...') + ' ' + Math.floor(100 * progress.value) + ' %';
    } else if (text) {
      statusLine.textContent = text;
    }
  },
  onRuntimeInitialized: function () {
    document.getElementById('loading').style.display = 'none';
    canvas.focus();
  },
  onExit: function (status) {
    if (status === 0) lastMessage = '';
    showEnded(function () { return status === 0 ? tr('セーブしました。') : tr('終了しました (%d)。').replace('%d', status); });
  },
  // An address the page refuses (?record= with no plain file name): the game does not start.
  onRefused: function (option, name) {
    lastMessage = '?' + option + '=' + name;
    showEnded(function () { return tr('アドレスのファイル名が使えません (英数字と . _ - だけ): ゲームを始めません。'); });
  },
  onAbort: function (what) {
    statusLine.textContent = tr('止まりました: ') + what;
    document.getElementById('loading').style.display = 'block';
  },
};

// Browsers start a page's sound only after the player's first touch,
// click or key: the game's sound is started then (Module.game: the
// program's controls for the page, made with its window).
function resumeSound() {
  if (Module.game && Module.game.resumeSound) Module.game.resumeSound();
}
['pointerdown', 'touchend', 'keydown'].forEach(function (type) {
  window.addEventListener(type, resumeSound, true);
});

document.getElementById('fullscreen').addEventListener('click', function () {
  var stage = document.documentElement;
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stage.requestFullscreen) stage.requestFullscreen();
  canvas.focus();
});
document.addEventListener('fullscreenchange', function () {
  document.body.classList.toggle('fullscreen', !!document.fullscreenElement);
});

// Touch screens get the game's keys as buttons: each is its key held
// while it is held; the drop buttons stream (their second key) when held
// longer than the game's 0.4 s, as a held mouse button does.
window.addEventListener('touchstart', function () { document.body.classList.add('touch'); },
                        { once: true, passive: true });
if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) document.body.classList.add('touch');
function sendKey(code, down) {
  if (Module.game && Module.game.pressKey) Module.game.pressKey(code, down);
}
Array.prototype.forEach.call(document.querySelectorAll('#touch button'), function (button) {
  var key = Number(button.dataset.key), stream = Number(button.dataset.stream || 0);
  var held = false, timer = 0, streaming = false;
  button.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    resumeSound();
    if (held) return;
    held = true;
    button.classList.add('held');
    sendKey(key, true);
    if (stream) timer = setTimeout(function () { streaming = true; sendKey(stream, true); }, 400);
  });
  ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
    button.addEventListener(type, function (e) {
      e.preventDefault();
      if (!held) return;
      held = false;
      button.classList.remove('held');
      clearTimeout(timer);
      sendKey(key, false);
      if (streaming) sendKey(stream, false);
      streaming = false;
    });
  });
  button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
});

// The page's files kept for the next visit, network or none
// (service-worker.js); where the browser has no workers (a file:// page, an
// old browser) the page simply loads from the network each time.
if ('serviceWorker' in navigator && window.isSecureContext) {
  // Asked at every visit whether there is a newer build: its worker keeps
  // it whole beside this one, and the next visit is that build's.
  navigator.serviceWorker.register('service-worker.js').then(function (registration) {
    return registration.update();
  }).catch(function (error) {
    console.warn('the page cannot be kept for offline play: ' + error);
  });
}
