// update_check.mjs - a new build of the page replaces the copy its service
// worker keeps, whole, and no visit mixes files of the two:
//   node update_check.mjs URL FOLDER SOURCE_ROOT
// URL serves FOLDER, a copy of the browser build that this check changes into
// a "new build" (page_ui.js and index.html marked, the worker made again by
// web/service_worker.cmake, their gzip copies). In one browser profile:
//   1. a visit: the worker keeps the first build;
//   2. the new build is put in place; a visit is still wholly the first
//      build's (served by the kept copy), and the new worker waits, its copy kept;
//   3. the next visit is wholly the new build's, and only its copy is left.
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './cdp.mjs';

const [url, folder, root] = process.argv.slice(2);

// Which build the page in front is: its script's mark and its document's.
async function build(b) {
  return b.evaluate(`({ script: typeof pageBuild === 'undefined' ? 1 : pageBuild,
    page: document.documentElement.outerHTML.includes('new build') ? 2 : 1 })`);
}

async function visitThenClose(profile, what, newWorker = false) {
  const b = await Browser.start({ profile });
  try {
    await b.navigate(url);
    await b.waitFor('the game', async () => b.evaluate("typeof Module !== 'undefined' && Module.game !== undefined"), 120);
    await b.waitFor('the worker active', async () => b.evaluate('navigator.serviceWorker.ready.then((r) => !!r.active)'), 120);
    // The page asks for a newer worker at each visit; where there is one, it
    // is installed (its copy kept) and waits while this visit is open.
    if (newWorker) {
      await b.waitFor('the new build\'s worker waiting', async () => b.evaluate(`navigator.serviceWorker.getRegistration()
        .then((r) => !!r.waiting)`), 120);
    }
    const found = await build(b);
    found.waiting = await b.evaluate("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)");
    found.caches = await b.evaluate("caches.keys().then((k) => k.filter((n) => n.startsWith('vaduvadoz-')))");
    console.log(`update_check: ${what}: ${JSON.stringify(found)}`);
    return found;
  } finally {
    await b.close();
  }
}

const version = () => /const VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(folder, 'service-worker.js'), 'utf8'))[1];
const profile = mkdtempSync(join(tmpdir(), 'vaduvadoz-update-'));
try {
  const first = await visitThenClose(profile, 'the first build');
  const firstVersion = version();
  if (first.script !== 1 || first.page !== 1) throw new Error('the first visit is not the first build');

  // The new build.
  appendFileSync(join(folder, 'page_ui.js'), '\nvar pageBuild = 2;\n');
  const page = readFileSync(join(folder, 'index.html'), 'utf8');
  writeFileSync(join(folder, 'index.html'), page.replace('</body>', '<!-- new build -->\n</body>'));
  execFileSync('cmake', [`-DFOLDER=${folder}`, `-DTEMPLATE=${join(root, 'web/service-worker.js')}`, '-P',
    join(root, 'web/service_worker.cmake')]);
  if (version() === firstVersion) throw new Error('the new build has the first build\'s version');

  const during = await visitThenClose(profile, 'the visit after the new build came', true);
  if (during.script !== 1 || during.page !== 1) throw new Error(`that visit mixed or changed builds: ${JSON.stringify(during)}`);

  const after = await visitThenClose(profile, 'the next visit');
  if (after.script !== 2 || after.page !== 2) throw new Error(`the next visit is not wholly the new build's: ${JSON.stringify(after)}`);
  if (after.caches.length !== 1 || after.caches[0] !== `vaduvadoz-${version()}`) {
    throw new Error(`the kept copies are ${after.caches.join(', ')}, not the new build's alone`);
  }
  console.log(`update_check: ok: build ${firstVersion} kept, then ${version()} in its place, each visit wholly one build's`);
} catch (error) {
  console.error(String(error.stack || error));
  process.exitCode = 1;
} finally {
  rmSync(profile, { recursive: true, force: true });
}
