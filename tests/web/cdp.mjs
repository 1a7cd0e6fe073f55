// cdp.mjs - a headless Chromium driven through its DevTools protocol, for the
// browser build's checks (node 20 with --experimental-websocket).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Browser {
  // Starts Chromium with a profile of its own (an empty IndexedDB), or the
  // profile folder given, and connects to its first page.
  static async start({ profile, width = 1024, height = 768 } = {}) {
    const browser = new Browser();
    browser.ownProfile = !profile;
    browser.profile = profile || mkdtempSync(join(tmpdir(), 'vaduvadoz-chromium-'));
    browser.process = spawn('chromium', [
      '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--remote-debugging-port=0', `--user-data-dir=${browser.profile}`, `--window-size=${width},${height}`,
      '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--no-default-browser-check',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
    const endpoint = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text)), 60000);
      browser.process.stderr.on('data', (chunk) => {
        text += chunk;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      browser.process.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${text}`)));
    });
    const port = new URL(endpoint).port;
    const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    const page = targets.find((t) => t.type === 'page');
    await browser.connect(page.webSocketDebuggerUrl);
    return browser;
  }

  async connect(url) {
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];
    this.socket = new WebSocket(url);
    await new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = () => reject(new Error('no DevTools connection'));
    });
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
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
    return r.result.value;
  }

  async navigate(url) {
    const loaded = new Promise((resolve) => {
      const f = (m) => {
        if (m.method === 'Page.loadEventFired') {
          this.listeners = this.listeners.filter((g) => g !== f);
          resolve();
        }
      };
      this.listeners.push(f);
    });
    await this.send('Page.navigate', { url });
    await loaded;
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
    try { await this.send('Browser.close'); } catch { /* already gone */ }
    await Promise.race([new Promise((r) => this.process.on('exit', r)), sleep(5000)]);
    this.process.kill('SIGKILL');
    if (this.ownProfile) rmSync(this.profile, { recursive: true, force: true });
  }
}

export { sleep };
