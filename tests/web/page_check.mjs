// page_check.mjs - plays the browser build's page in headless Chromium and
// leaves what each visit wrote in OUT for web_e2e.sh to judge:
//   node page_check.mjs URL OUT SERVER_PID
// OUT must hold frame.journal (a short journal to replay for the picture).
// Every visit of the page is one run of the game, in one browser profile
// (one IndexedDB):
//   1. ?record=run.journal&log: waits for the playing frame (the load time), takes
//      the main thread's busy time over ten seconds of play, clicks the table,
//      then F12; -> recorded.dat (the save), run.journal, page.png
//   2. a reload: the run resumes the save; F12 at once, through the page's
//      controls (Module.game) -> resumed.dat
//   3. ?replay=run.journal&save-to=replayed.dat: the browser's own journal
//      played back -> replayed.dat
//   4. ?replay=frame.journal&screenshot=frame.png -> frame.png (the picture)
//   5. the save replaced in IndexedDB by a damaged one (damaged.dat from OUT),
//      then a visit played to its playing frame, its WebGL context lost and
//      given back (it must draw again), and F12 -> damaged-after.dat
//   6. a visit that plays (Escape, which does not end it; clicks on the
//      table), is hidden (its save in
//      IndexedDB) and is closed without F12 -> hidden.dat; the next visit,
//      in a browser started again on the same profile, finds that save
//      -> reopened.dat
//   7. the reopened game on a phone's upright screen (390 x 844, touch):
//      the page's buttons below the picture, none on it, no F12 hint, the
//      drop button drops -> phone.png
//   8. ?language=ja&replay=frame.journal&screenshot=frame-ja.png: visit 4's
//      picture in Japanese -> frame-ja.png
//  10. a new game, three drops, ten seconds, then a reload, the tab closed,
//      or the whole browser closed: the next visit resumes that game
//      -> kept-HOW.dat, resumed-HOW.dat (HOW: reload, tab, browser)
//  11. ?record= with no usable name, and with the save's backup: refused
//      (status 2) in the page's words, the save untouched
//   9. the page installable (Chromium finds nothing missing); its server
//      stopped (SERVER_PID): a visit loads from what the service worker
//      kept, a click drops a medal, F12 -> offline.dat
// A character the page's font lacks, named by the game, fails the check.
// The first visit's new game opens the guide (-> guide.png); nothing of
// the page covers the picture at 1024 x 768 either.
// and figures.txt: load seconds, bytes downloaded, busy milliseconds per rule frame.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser, sleep } from './cdp.mjs';

const [url, out, serverArgument] = process.argv.slice(2);
const serverPid = Number(serverArgument);   // the page's server, stopped for the offline visit
const userFolder = '/home/web_user/.local/share/vaduvadoz';
const figures = [];

// The mean brightness (0 to 1) of a part (WxH+X+Y) of the canvas's 1024 x 768.
function meanOf(png, part) {
  const text = execFileSync('convert', ['png:-', '-crop', part, '+repage', '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'],
                            { input: png });
  return Number(text.toString());
}

// Where the page shows the game's picture, and the page's buttons, in CSS pixels.
async function rectOf(b, selector) {
  return b.evaluate(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return null; const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height }; })()`);
}

// The game's picture as the page shows it, at the game's 1024 x 768.
async function canvasShot(b) {
  const r = await rectOf(b, '#canvas');
  const clip = { x: r.x, y: r.y, width: r.width, height: r.height, scale: 1024 / r.width };
  const shot = await b.send('Page.captureScreenshot', { format: 'png', clip });
  return execFileSync('convert', ['png:-', '-resize', '1024x768!', 'png:-'], { input: Buffer.from(shot.data, 'base64') });
}

// A place of the game's 1024 x 768 picture on the page.
async function pageAt(b, x, y) {
  const r = await rectOf(b, '#canvas');
  return { x: r.x + x * r.width / 1024, y: r.y + y * r.height / 768 };
}
async function click(b, x, y) {
  const at = await pageAt(b, x, y);
  await b.mouse('mouseMoved', at.x, at.y);
  await b.mouse('mousePressed', at.x, at.y);
  await sleep(250);   // the game reads the button once a frame
  await b.mouse('mouseReleased', at.x, at.y);
}
// A click on the table that drops a medal: done once the credit's digits
// (bottom left) have changed.
const kCreditDigits = '260x60+20+650';
async function clickADrop(b, x, y) {
  const before = meanOf(await canvasShot(b), kCreditDigits);
  await click(b, x, y);
  await b.waitFor(`a medal dropped by a click at ${x}, ${y}`, async () => {
    if (await b.evaluate('Module.exitStatus !== undefined')) throw new Error('the game ended');
    return meanOf(await canvasShot(b), kCreditDigits) !== before;
  }, 60);
}

// The guide over a new game: the picture's left edge dark (the machine is
// bright there) on a frame that is not the loading frame's black.
function guideShown(png) {
  return meanOf(png, '8x600+8+80') < 0.08 && meanOf(png, '1024x768+0+0') > 0.1;
}

// The playing frame: the panel's chrome rail is drawn (the loading frame is
// black there), as the desktop checks wait for it. A new game's guide is
// closed on the way, with a key that does nothing else (Shift); `guide`
// says whether it was seen.
async function waitPlaying(b, guide = {}) {
  await b.waitFor('the playing frame', async () => {
    if (await b.evaluate('Module.exitStatus !== undefined')) throw new Error('the game ended before it played\n' + b.console.join('\n'));
    const png = await canvasShot(b);
    if (meanOf(png, '800x6+100+582') > 0.3) return true;
    if (guideShown(png)) {
      guide.seen = true;
      guide.png = png;
      await press(b, 'Shift', 'ShiftLeft', 16);
    }
    return false;
  }, 300);
}

async function readUserFile(b, name) {
  const text = await b.evaluate(`(() => { try { const d = FS.readFile('${userFolder}/${name}');
    let s = ''; for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
    return btoa(s); } catch (e) { return null; } })()`);
  if (text === null) throw new Error(`the page has no ${name}\n` + b.console.slice(-20).join('\n'));
  return Buffer.from(text, 'base64');
}

async function writeUserFile(b, name, bytes) {
  await b.evaluate(`new Promise((resolve, reject) => {
    const s = atob('${bytes.toString('base64')}'); const d = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) d[i] = s.charCodeAt(i);
    FS.writeFile('${userFolder}/${name}', d);
    Module.persistFiles((error) => error ? reject(String(error)) : resolve(true));
  })`);
}

async function press(b, key, code, keyCode) {
  await b.key('keyDown', key, code, keyCode);
  await sleep(300);
  await b.key('keyUp', key, code, keyCode);
}

// F12, and the end of the run: the page's files written out to IndexedDB.
async function saveAndQuit(b) {
  await press(b, 'F12', 'F12', 123);
  await waitEnded(b);
}

async function waitEnded(b, seconds = 300) {
  const status = await b.waitFor('the end of the run', async () => {
    const s = await b.evaluate('Module.exitStatus');
    return s === undefined ? null : { status: s };
  }, seconds);
  if (status.status !== 0) throw new Error(`the run ended with status ${status.status}\n` + b.console.join('\n'));
}

// The page's font is a subset: a character the game drew that it lacks is
// named on the console by the engine's font code.
function checkGlyphs(b) {
  const missing = b.console.filter((line) => line.includes('font: no glyph'));
  if (missing.length) throw new Error(`the page's font lacks characters the game drew:\n${missing.join('\n')}`);
}

async function visit(b, query) {
  await b.navigate(url + query);
}

// However it goes, the check ends: a run past its limit is stopped, saying where it was.
const limitMinutes = 20;
setTimeout(() => {
  console.error(`page_check: stopped after ${limitMinutes} minutes`);
  process.exit(1);
}, limitMinutes * 60000).unref();

const profile = mkdtempSync(join(tmpdir(), 'vaduvadoz-chromium-'));
let b = await Browser.start({ profile });
try {
  await b.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });

  // 1. A recorded run: the load, its download, the frame's cost, clicks on the table.
  let downloaded = 0;
  const counting = (m) => { if (m.method === 'Network.loadingFinished') downloaded += m.params.encodedDataLength; };
  b.listeners.push(counting);
  await b.send('Network.enable');
  await b.send('Network.setCacheDisabled', { cacheDisabled: true });
  const started = Date.now();
  await visit(b, '?record=run.journal&log');
  const guide = {};
  await waitPlaying(b, guide);
  const playing = Date.now();
  if (!guide.seen) throw new Error('a new game in the page did not open the guide');
  writeFileSync(join(out, 'guide.png'), guide.png);
  // Nothing of the page covers the game's picture.
  const overlaps = (a, c) => a.x < c.x + c.width && c.x < a.x + a.width && a.y < c.y + c.height && c.y < a.y + a.height;
  const picture = await rectOf(b, '#canvas');
  if (overlaps(await rectOf(b, '#fullscreen'), picture)) throw new Error('the full-screen button covers the picture');
  const hintShown = meanOf(await canvasShot(b), '170x20+796+8');
  // The browser speaks English (--lang=en-US): so do the page's words.
  const fullscreenWord = await b.evaluate("document.getElementById('fullscreen').textContent");
  if (fullscreenWord !== 'Full screen') throw new Error(`the page's words are not English: "${fullscreenWord}"`);
  figures.push(`load_seconds ${((playing - started) / 1000).toFixed(2)}`, `download_bytes ${downloaded}`);
  b.listeners = b.listeners.filter((f) => f !== counting);
  await b.send('Network.setCacheDisabled', { cacheDisabled: false });
  const metric = async () => {
    const m = (await b.send('Performance.getMetrics')).metrics;
    return Object.fromEntries(m.map((x) => [x.name, x.value]));
  };
  await b.send('Performance.enable');
  const before = await metric();
  await sleep(10000);
  const after = await metric();
  const seconds = after.Timestamp - before.Timestamp;
  // The page's main thread: its busy share of those seconds (its script's,
  // the WebGL calls waiting on the GPU process among it).
  const busyShare = (after.TaskDuration - before.TaskDuration) / seconds;
  figures.push(`main_thread_busy_percent ${(100 * busyShare).toFixed(0)}`);
  writeFileSync(join(out, 'page.png'), await b.screenshot());
  for (let i = 0; i < 12; i++) await clickADrop(b, 300 + 40 * i, 330);   // clicks across the table
  const ended = Date.now();
  await saveAndQuit(b);
  writeFileSync(join(out, 'recorded.dat'), await readUserFile(b, 'Savedata.dat'));
  writeFileSync(join(out, 'run.journal'), await readUserFile(b, 'run.journal'));
  // Rule frames a second of play: the frames the journal holds over the
  // time from the playing frame to F12.
  // The game's closing line in its log: display and rule frames a second
  // over the time played (its Shift_JIS words around ASCII figures).
  const log = (await readUserFile(b, 'Log.txt')).toString('latin1');
  const rates = [...log.matchAll(/(\d+\.\d) FPS[^0-9]*(\d+\.\d) FPS/g)].pop();
  if (rates) figures.push(`display_frames_per_second ${rates[1]}`, `logged_rule_frames_per_second ${rates[2]}`);
  const recorded = b.console.map((line) => /(\d+) frames recorded/.exec(line)).find((m) => m);
  if (recorded) {
    const rate = Number(recorded[1]) / ((ended - playing) / 1000);
    figures.push(`rule_frames_per_second ${rate.toFixed(1)}`, `main_thread_ms_per_rule_frame ${(1000 * busyShare / rate).toFixed(1)}`);
  }

  // 2. A reload resumes the save; F12 is given by the page's own controls
  // (Module.game.pressKey, as the touch screen's Space button gives Space).
  await visit(b, '');
  await waitPlaying(b);
  await b.evaluate('Module.game.pressKey(123, true), true');
  await sleep(300);
  await b.evaluate('Module.game.pressKey(123, false), true');
  await waitEnded(b);
  writeFileSync(join(out, 'resumed.dat'), await readUserFile(b, 'Savedata.dat'));

  // 3. The browser's journal played back in the browser.
  await visit(b, '?replay=run.journal&save-to=replayed.dat');
  await waitEnded(b);
  writeFileSync(join(out, 'replayed.dat'), await readUserFile(b, 'replayed.dat'));

  // 4. The picture of a given save: a short journal from it, replayed.
  await writeUserFile(b, 'frame.journal', readFileSync(join(out, 'frame.journal')));
  await visit(b, '?replay=frame.journal&screenshot=frame.png');
  await waitEnded(b);
  writeFileSync(join(out, 'frame.png'), await readUserFile(b, 'frame.png'));

  // 5. A damaged save in IndexedDB. While that game plays, the browser
  // takes its WebGL context away (the picture goes black) and gives it back
  // 2 s later: the game draws again.
  await writeUserFile(b, 'Savedata.dat', readFileSync(join(out, 'damaged.dat')));
  await visit(b, '');
  await waitPlaying(b);
  // The machine's 3D part (the table and its cabinet), its textures and all.
  const machine = meanOf(await canvasShot(b), '1024x560+0+0');
  await b.evaluate(`(() => { window.loseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext(); return true; })()`);
  await b.waitFor('the picture gone with the lost context', async () => meanOf(await canvasShot(b), '800x6+100+582') < 0.1, 60);
  await sleep(2000);
  await b.evaluate('window.loseContext.restoreContext(), true');
  await waitPlaying(b);
  await b.waitFor('the machine drawn again with its textures', async () => meanOf(await canvasShot(b), '1024x560+0+0') > machine * 0.8, 60);
  await saveAndQuit(b);
  writeFileSync(join(out, 'damaged-after.dat'), await readUserFile(b, 'Savedata.dat'));

  // 6. Hidden, then closed without F12: the next visit resumes what was
  // played. Escape first (the browser's key for leaving full screen): it
  // does not end the game in the page, a click after it still drops a medal.
  await visit(b, '');
  await waitPlaying(b);
  await press(b, 'Escape', 'Escape', 27);
  const creditBefore = meanOf(await canvasShot(b), kCreditDigits);
  await click(b, 400, 330);
  await b.waitFor('a medal dropped after Escape', async () => {
    if (await b.evaluate('Module.exitStatus !== undefined')) throw new Error('Escape ended the game in the page');
    return meanOf(await canvasShot(b), kCreditDigits) !== creditBefore;
  }, 60);
  for (let i = 0; i < 4; i++) await clickADrop(b, 400 + 40 * i, 330);
  // Hidden as a tab is hidden: both of what the page and the program read
  // (the program's window then stands still, so that what the page saves
  // now is what the next visit finds, whenever the page saves again).
  const saves = await b.evaluate(`new Promise((resolve) => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    Module.persistFiles(() => resolve(Module.pageSaves || 0));
  })`);
  if (saves !== 1) throw new Error(`the hidden page saved ${saves} times\n` + b.console.slice(-20).join('\n'));
  writeFileSync(join(out, 'hidden.dat'), await readUserFile(b, 'Savedata.dat'));
  checkGlyphs(b);
  await b.close();
  b = await Browser.start({ profile });
  await b.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  await visit(b, '');
  await waitPlaying(b);
  writeFileSync(join(out, 'reopened.dat'), await readUserFile(b, 'Savedata.dat'));

  // 7. A phone held upright (390 x 844, touch): the picture across the top,
  // the touch buttons in the room below it, none on the picture, no F12
  // hint; the left drop button drops a medal.
  await b.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 2, mobile: true });
  await b.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await visit(b, '');
  await waitPlaying(b);
  const phonePicture = await rectOf(b, '#canvas');
  if (phonePicture.width < 380 || phonePicture.y > 10) throw new Error(`the picture is not across the top: ${JSON.stringify(phonePicture)}`);
  for (const id of ['#drop-left', '#drop-right', '#space', '#pause', '#mute', '#guide', '#fullscreen']) {
    const r = await rectOf(b, id);
    if (!r || r.width < 40 || r.height < 30) throw new Error(`no touch button ${id}: ${JSON.stringify(r)}`);
    if (overlaps(r, phonePicture)) throw new Error(`${id} covers the picture`);
    if (r.y + r.height > 844) throw new Error(`${id} is off the screen: ${JSON.stringify(r)}`);
  }
  const phoneHint = meanOf(await canvasShot(b), '170x20+796+8');
  if (!(phoneHint < hintShown - 0.03)) throw new Error(`the F12 hint on a touch screen (${phoneHint} against ${hintShown})`);
  const phoneCredit = meanOf(await canvasShot(b), kCreditDigits);
  const drop = await rectOf(b, '#drop-left');
  const point = { x: drop.x + drop.width / 2, y: drop.y + drop.height / 2 };
  await b.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await sleep(200);
  await b.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await b.waitFor('a medal dropped by the touch button', async () => meanOf(await canvasShot(b), kCreditDigits) !== phoneCredit, 60);
  writeFileSync(join(out, 'phone.png'), await b.screenshot());
  await b.evaluate('Module.game.pressKey(123, true), true');
  await sleep(300);
  await b.evaluate('Module.game.pressKey(123, false), true');
  await waitEnded(b);

  // 8. The picture of visit 4 in Japanese (which the game keeps from then on).
  await visit(b, '?language=ja&replay=frame.journal&screenshot=frame-ja.png');
  await waitEnded(b);
  writeFileSync(join(out, 'frame-ja.png'), await readUserFile(b, 'frame-ja.png'));
  checkGlyphs(b);

  // 10. A new game kept whatever ends the page: three drops, ten seconds of
  // play, then a reload, the tab closed or the whole browser closed; the
  // next visit resumes that game (no guide) -> kept-HOW.dat (the record as
  // the page went) and resumed-HOW.dat (the save the next visit started from).
  await b.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await b.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  const record = 'HEAPU8.slice(Module.pageRecord.address, Module.pageRecord.address + Module.pageRecord.size)';
  let saveMs = 0;
  for (const how of ['reload', 'tab', 'browser']) {
    // A new game: the last one saved and ended, then its save, backup and the page's copy gone.
    await visit(b, '?language=en');
    await waitPlaying(b);
    await saveAndQuit(b);
    await b.evaluate(`new Promise((resolve) => {
      for (const name of ['Savedata.dat', 'Savedata.dat.bak']) { try { FS.unlink('${userFolder}/' + name); } catch (e) {} }
      localStorage.removeItem('vaduvadoz-record');
      Module.persistFiles(() => resolve(true));
    })`);
    await visit(b, '?language=en');
    const guide = {};
    await waitPlaying(b, guide);
    if (!guide.seen) throw new Error(`the new game before the ${how} opened no guide`);
    for (let i = 0; i < 3; i++) {
      await click(b, 300 + 80 * i, 330);
      await sleep(400);
    }
    await b.waitFor('three medals dropped', async () =>
      b.evaluate(`new DataView(${record}.buffer).getInt32(28176, true) <= 497`), 60);
    await sleep(10000);
    const kept = Buffer.from(await b.evaluate(`Array.from(${record})`));
    if (how === 'reload') {
      await b.reload();
    } else if (how === 'tab') {
      b = await b.replaceTab();
      await visit(b, '?language=en');
    } else {
      await b.close();
      b = await Browser.start({ profile });
      await visit(b, '?language=en');
    }
    await b.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
    // The save the game started from, read as it enters play (before the page writes it again).
    await b.waitFor('the game in play', async () => b.evaluate('!!Module.pageRecord'), 300);
    const resumed = await readUserFile(b, 'Savedata.dat');
    const again = {};
    await waitPlaying(b, again);
    if (again.seen) throw new Error(`after the ${how} the game started new, with the guide`);
    // What the page's saves cost its main thread: the writes every few
    // seconds while the game plays, and the one made when it is hidden.
    await sleep(4000);
    saveMs = Math.max(saveMs, await b.evaluate('Module.game.saveNow(), Module.pageSaveMs || 0'));
    await b.evaluate('Module.game.pressKey(123, true), true');
    await sleep(300);
    await b.evaluate('Module.game.pressKey(123, false), true');
    await waitEnded(b);
    writeFileSync(join(out, `kept-${how}.dat`), kept);
    writeFileSync(join(out, `resumed-${how}.dat`), resumed);
  }
  figures.push(`page_save_ms ${saveMs.toFixed(2)}`);

  // 11. An address the page cannot use is refused where the player sees it:
  // an empty or unusable file name by the page, one of the game's own files
  // by the game; neither starts, and the save stays as it was.
  const saveBefore = await readUserFile(b, 'Savedata.dat');
  for (const [query, said] of [['?record=', '?record='], ['?record=..%2Fx', '?record=../x'],
                               ['?record=Savedata.dat.bak', 'would write over']]) {
    await visit(b, query);
    const status = await b.waitFor(`the refusal of ${query}`, async () => b.evaluate('Module.exitStatus'), 120);
    if (status !== 2) throw new Error(`${query} ended with status ${status}`);
    const shown = await b.evaluate(`getComputedStyle(document.getElementById('ended')).display !== 'none' &&
      document.getElementById('ended').textContent`);
    if (!shown || !shown.includes(said)) throw new Error(`${query}: the page shows ${JSON.stringify(shown)}`);
  }
  if (!(await readUserFile(b, 'Savedata.dat')).equals(saveBefore)) throw new Error('a refused address changed the save');

  // 9. The network cut off (the page's server stopped): a new visit loads
  // from what the service worker kept, plays, and saves.
  const kept = await b.evaluate(`navigator.serviceWorker.ready.then((r) => r.active && r.active.state)`);
  if (kept !== 'activated') throw new Error(`the page's service worker is ${kept}`);
  // And the browser can install it (manifest, icons, the worker).
  const { installabilityErrors } = await b.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length) throw new Error(`the page cannot be installed: ${JSON.stringify(installabilityErrors)}`);
  process.kill(serverPid, 'SIGTERM');
  await b.waitFor('the page\'s server gone', async () => {
    return !(await new Promise((resolve) => get(url, (r) => { r.resume(); resolve(true); }).on('error', () => resolve(false))));
  }, 30);
  await visit(b, '?language=en');
  await waitPlaying(b);
  const offlineCredit = meanOf(await canvasShot(b), kCreditDigits);
  await click(b, 400, 330);
  await b.waitFor('a medal dropped offline', async () => meanOf(await canvasShot(b), kCreditDigits) !== offlineCredit, 60);
  await sleep(1500);
  await saveAndQuit(b);
  writeFileSync(join(out, 'offline.dat'), await readUserFile(b, 'Savedata.dat'));
  writeFileSync(join(out, 'figures.txt'), figures.join('\n') + '\n');
  writeFileSync(join(out, 'console.txt'), b.console.join('\n') + '\n');
} catch (error) {
  console.error(String(error.stack || error));
  writeFileSync(join(out, 'console.txt'), b.console.join('\n') + '\n');
  process.exitCode = 1;
} finally {
  await b.close();
  rmSync(profile, { recursive: true, force: true });
}
