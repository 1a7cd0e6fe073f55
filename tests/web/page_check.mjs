// page_check.mjs - plays the browser build's page in headless Chromium and
// leaves what each visit wrote in OUT for web_e2e.sh to judge:
//   node page_check.mjs URL OUT
// OUT must hold frame.journal (a short journal to replay for the picture).
// Every visit of the page is one run of the game, in one browser profile
// (one IndexedDB):
//   1. ?record=run.journal: waits for the playing frame (the load time), takes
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
// and figures.txt: load seconds, busy milliseconds per rule frame.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser, sleep } from './cdp.mjs';

const [url, out] = process.argv.slice(2);
const userFolder = '/home/web_user/.local/share/vaduvadoz';
const figures = [];

// The mean brightness (0 to 1) of a part (WxH+X+Y) of the canvas's 1024 x 768.
function meanOf(png, part) {
  const text = execFileSync('convert', ['png:-', '-crop', part, '+repage', '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'],
                            { input: png });
  return Number(text.toString());
}

async function canvasShot(b) {
  const r = await b.send('Page.captureScreenshot', { format: 'png', clip: { x: 0, y: 0, width: 1024, height: 768, scale: 1 } });
  return Buffer.from(r.data, 'base64');
}

// The playing frame: the panel's chrome rail is drawn (the loading frame is
// black there), as the desktop checks wait for it.
async function waitPlaying(b) {
  await b.waitFor('the playing frame', async () => {
    if (await b.evaluate('Module.exitStatus !== undefined')) throw new Error('the game ended before it played\n' + b.console.join('\n'));
    return meanOf(await canvasShot(b), '800x6+100+582') > 0.3;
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

  // 1. A recorded run: the load, the frame's cost, clicks on the table.
  const started = Date.now();
  await visit(b, '?record=run.journal');
  await waitPlaying(b);
  const playing = Date.now();
  figures.push(`load_seconds ${((playing - started) / 1000).toFixed(2)}`);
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
  for (let i = 0; i < 12; i++) {   // clicks across the table: each drops a medal
    const x = 300 + 40 * i;
    await b.mouse('mouseMoved', x, 330);
    await b.mouse('mousePressed', x, 330);
    await sleep(250);   // the game reads the button once a frame
    await b.mouse('mouseReleased', x, 330);
    await sleep(400);
  }
  await sleep(1500);
  const ended = Date.now();
  await saveAndQuit(b);
  writeFileSync(join(out, 'recorded.dat'), await readUserFile(b, 'Savedata.dat'));
  writeFileSync(join(out, 'run.journal'), await readUserFile(b, 'run.journal'));
  // Rule frames a second of play: the frames the journal holds over the
  // time from the playing frame to F12.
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
  await b.evaluate(`(() => { window.loseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext(); return true; })()`);
  await b.waitFor('the picture gone with the lost context', async () => meanOf(await canvasShot(b), '800x6+100+582') < 0.1, 60);
  await sleep(2000);
  await b.evaluate('window.loseContext.restoreContext(), true');
  await waitPlaying(b);
  await saveAndQuit(b);
  writeFileSync(join(out, 'damaged-after.dat'), await readUserFile(b, 'Savedata.dat'));

  // 6. Hidden, then closed without F12: the next visit resumes what was
  // played. Escape first (the browser's key for leaving full screen): it
  // does not end the game in the page, a click after it still drops a medal.
  await visit(b, '');
  await waitPlaying(b);
  await press(b, 'Escape', 'Escape', 27);
  const creditBefore = meanOf(await canvasShot(b), '260x60+20+650');
  await b.mouse('mouseMoved', 400, 330);
  await b.mouse('mousePressed', 400, 330);
  await sleep(250);
  await b.mouse('mouseReleased', 400, 330);
  await b.waitFor('a medal dropped after Escape', async () => {
    if (await b.evaluate('Module.exitStatus !== undefined')) throw new Error('Escape ended the game in the page');
    return meanOf(await canvasShot(b), '260x60+20+650') !== creditBefore;
  }, 60);
  for (let i = 0; i < 4; i++) {
    await b.mouse('mouseMoved', 400 + 40 * i, 330);
    await b.mouse('mousePressed', 400 + 40 * i, 330);
    await sleep(250);
    await b.mouse('mouseReleased', 400 + 40 * i, 330);
    await sleep(400);
  }
  await sleep(1500);
  const saves = await b.evaluate(`new Promise((resolve) => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    Module.persistFiles(() => resolve(Module.pageSaves || 0));
  })`);
  if (saves !== 1) throw new Error(`the hidden page saved ${saves} times\n` + b.console.slice(-20).join('\n'));
  writeFileSync(join(out, 'hidden.dat'), await readUserFile(b, 'Savedata.dat'));
  await b.close();
  b = await Browser.start({ profile });
  await b.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  await visit(b, '');
  await waitPlaying(b);
  writeFileSync(join(out, 'reopened.dat'), await readUserFile(b, 'Savedata.dat'));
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
