// cdp.mjs - a headless Chromium driven through its DevTools protocol, for the
// browser build's checks. The connection is Debian's node-ws (node 18 has no
// WebSocket of its own). Every call has a time limit, and a Chromium that ends
// or a connection that closes fails every call waiting on it at once, saying so.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { get, request as httpRequest } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Debian's node finds its packages by name; a node from elsewhere only by their folder.
const require = createRequire(import.meta.url);
const WebSocket = (() => {
  try { return require('ws'); } catch { return require('/usr/share/nodejs/ws'); }
})();

// The longest any one DevTools call may take (a screenshot of a busy page is the slowest).
const callSeconds = 120;

function getJson(url) {
  return new Promise((resolve, reject) => {
    const request = get(url, (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => { try { resolve(JSON.parse(text)); } catch (e) { reject(e); } });
    });
    request.setTimeout(30000, () => request.destroy(new Error(`no answer from ${url}`)));
    request.on('error', reject);
  });
}

export class Browser {
  // Starts Chromium with a profile of its own (an empty IndexedDB), or the
  // profile folder given, and connects to its first page.
  static async start({ profile, width = 1024, height = 768 } = {}) {
    const browser = new Browser();
    browser.ownProfile = !profile;
    browser.profile = profile || mkdtempSync(join(tmpdir(), 'vaduvadoz-chromium-'));
    browser.process = spawn('chromium', [
      '--headless=new', '--lang=en-US', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--remote-debugging-port=0', `--user-data-dir=${browser.profile}`, `--window-size=${width},${height}`,
      '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--no-default-browser-check',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
    browser.stderr = '';
    browser.process.stderr.on('data', (chunk) => {
      browser.stderr = (browser.stderr + chunk).slice(-4000);
    });
    browser.ended = new Promise((resolve) => browser.process.on('exit', (code, signal) => {
      browser.exitText = signal ? `signal ${signal}` : `status ${code}`;
      browser.fail(new Error(`chromium ended (${browser.exitText}) under the check:\n${browser.stderr}`));
      resolve();
    }));
    const endpoint = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('chromium did not start within 60 s: ' + browser.stderr)), 60000);
      browser.process.stderr.on('data', () => {
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(browser.stderr);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      browser.process.on('exit', () => { clearTimeout(timer); reject(browser.dead); });
    });
    browser.port = new URL(endpoint).port;
    const targets = await getJson(`http://127.0.0.1:${browser.port}/json/list`);
    const page = targets.find((t) => t.type === 'page');
    browser.targetId = page.id;
    await browser.connect(page.webSocketDebuggerUrl);
    return browser;
  }

  // A new tab of the same browser, then this one closed as a player closes
  // a tab: the Browser returned drives the new tab.
  async replaceTab() {
    const tab = await new Promise((resolve, reject) => {
      const request = httpRequest(`http://127.0.0.1:${this.port}/json/new?about:blank`, { method: 'PUT' }, (response) => {
        let text = '';
        response.on('data', (chunk) => { text += chunk; });
        response.on('end', () => { try { resolve(JSON.parse(text)); } catch (e) { reject(e); } });
      });
      request.on('error', reject);
      request.end();
    });
    await getJson(`http://127.0.0.1:${this.port}/json/close/${this.targetId}`).catch(() => null);   // its answer is no JSON
    this.socket.onclose = null;
    this.socket.terminate();
    const next = new Browser();
    Object.assign(next, { process: this.process, profile: this.profile, ownProfile: this.ownProfile, port: this.port,
                          ended: this.ended, stderr: this.stderr, targetId: tab.id });
    await next.connect(tab.webSocketDebuggerUrl);
    return next;
  }

  constructor() {
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];
    this.dead = null;
  }

  // Ends every call still waiting with ERROR, and every later one at once.
  fail(error) {
    if (!this.dead) this.dead = error;
    for (const { reject } of this.pending.values()) reject(this.dead);
    this.pending.clear();
  }

  async connect(url) {
    this.socket = new WebSocket(url);
    await new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = (e) => reject(new Error('no DevTools connection: ' + (e.message || e.type)));
    });
    this.socket.onerror = (e) => this.fail(new Error('the DevTools connection failed: ' + (e.message || e.type)));
    // A Chromium that dies closes the connection first: its end, if it comes
    // within a moment, is the better message.
    this.socket.onclose = () => Promise.race([this.ended, sleep(2000)])
      .then(() => this.fail(new Error('the DevTools connection closed, chromium still running')));
    this.socket.onmessage = (message) => {
      const m = JSON.parse(message.data);
      if (m.id && this.pending.has(m.id)) {
        const { resolve, reject } = this.pending.get(m.id);
        this.pending.delete(m.id);
        if (m.error) reject(new Error(m.error.message));
        else resolve(m.result);
      } else if (m.method) {
        if (m.method === 'Runtime.consoleAPICalled') {
          const line = m.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
          this.console.push(line);
          if (process.env.WEB_CHECK_VERBOSE) console.error('page: ' + line);
        }
        if (m.method === 'Log.entryAdded') {
          this.console.push('log: ' + m.params.entry.text);
          if (process.env.WEB_CHECK_VERBOSE) console.error('page log: ' + m.params.entry.text);
        }
        if (m.method === 'Runtime.exceptionThrown') {
          const d = m.params.exceptionDetails;
          this.console.push('exception: ' + (d.exception?.description || d.text));
        }
        this.listeners.forEach((f) => f(m));
      }
    };
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Log.enable');
  }

  send(method, params = {}) {
    if (this.dead) return Promise.reject(this.dead);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`no answer to ${method} within ${callSeconds} s`));
      }, callSeconds * 1000);
      const done = (f) => (value) => { clearTimeout(timer); f(value); };
      this.pending.set(id, { resolve: done(resolve), reject: done(reject) });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
    return r.result.value;
  }

  async navigate(url, seconds = 120) {
    await this.load('Page.navigate', { url }, url, seconds);
  }

  // The page loaded again, as the browser's reload button does.
  async reload(seconds = 120) {
    await this.load('Page.reload', {}, 'the reload', seconds);
  }

  // Sends METHOD and waits for the page's load event.
  async load(method, params, what, seconds) {
    let f, timer;
    const loaded = new Promise((resolve, reject) => {
      f = (m) => { if (m.method === 'Page.loadEventFired') resolve(); };
      this.listeners.push(f);
      timer = setTimeout(() => reject(new Error(`${what} did not load within ${seconds} s`)), seconds * 1000);
    });
    try {
      await this.send(method, params);
      await Promise.race([loaded, this.ended.then(() => { throw this.dead; })]);
    } finally {
      clearTimeout(timer);
      this.listeners = this.listeners.filter((g) => g !== f);
    }
  }

  // Waits until test() (maybe async) gives a true value; fails after `seconds`.
  async waitFor(what, test, seconds = 180) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = await test();
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n` + this.console.slice(-20).join('\n'));
      await sleep(250);
    }
  }

  // The page as a PNG (the composited picture, the WebGL canvas included).
  async screenshot() {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(r.data, 'base64');
  }

  async mouse(type, x, y, button = 'left') {
    const down = type === 'mousePressed';
    await this.send('Input.dispatchMouseEvent', type === 'mouseMoved' ? { type, x, y, button: 'none', buttons: this.held ? 1 : 0 }
                                                                     : { type, x, y, button, clickCount: 1, buttons: down ? 1 : 0 });
    this.held = type === 'mouseMoved' ? this.held : down;
  }

  async key(type, key, code, keyCode) {
    await this.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
  }

  async close() {
    if (!this.dead) {
      try { await Promise.race([this.send('Browser.close'), sleep(5000)]); } catch { /* already gone */ }
    }
    await Promise.race([this.ended, sleep(5000)]);
    this.process.kill('SIGKILL');
    this.socket?.terminate();
    if (this.ownProfile) rmSync(this.profile, { recursive: true, force: true });
  }
}

export { sleep };
