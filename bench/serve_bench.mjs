// The explorer in a browser, measured in headless Chromium beside the renderer: from a wheel step
// to the moved old picture, the coarse picture and the full one, against quorrals-render's time
// for that picture; then 16 clients at once over the loopback, each from an address of its own.
//   node bench/serve_bench.mjs   (QUORRALS_SERVE and QUORRALS_RENDER name the programs)
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, renderPath, servePath } from '../tests/browser/harness.mjs';

const kSteps = 5;
const deep = '-1.7497219447078058591894876493611732184268254039394460508022896136212305660815573815795745600' +
  '40231102957352810812341';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function startServer() {
  const child = spawn(servePath, ['--listen', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  for await (const chunk of child.stdout) {
    output += chunk;
    const match = /http:\/\/([^ ]+?):(\d+)\//.exec(output);
    if (match) return { child, url: match[0], port: Number(match[2]) };
  }
  throw new Error(`quorrals-serve ended without an address: ${output}`);
}

function peakKiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmHWM:\s+(\d+)/.exec(status)[1]);
}

// One wheel step in the page's middle: milliseconds to the moved picture's frame, the coarse and
// the full picture, read off the page's own clock.
async function wheelStep(page, deltaY) {
  return page.evaluate((dy) => new Promise((resolve) => {
    const canvas = document.getElementById('picture');
    const times = {};
    const start = performance.now();
    const observer = new MutationObserver(() => {
      const state = canvas.dataset.picture;
      if ((state === 'coarse' || state === 'full') && !(state in times)) times[state] = performance.now() - start;
      if (state === 'full' && canvas.dataset.view === location.search) {
        observer.disconnect();
        resolve(times);
      }
    });
    observer.observe(canvas, { attributes: true, attributeFilter: ['data-picture', 'data-view'] });
    const box = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new WheelEvent('wheel', { deltaY: dy, clientX: box.left + box.width / 2,
      clientY: box.top + box.height / 2, bubbles: true, cancelable: true }));
    requestAnimationFrame(() => { times.moved = performance.now() - start; });
  }), deltaY);
}

function rendererMs(search, width, height) {
  const params = new URLSearchParams(search);
  const file = join(tmpdir(), `quorrals-serve-bench-${process.pid}.png`);
  const runs = [];
  for (let i = 0; i < kSteps; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(renderPath, ['--center', params.get('c'), '--radius', params.get('r'), '--detail', params.get('d'),
      '--size', `${width}x${height}`, '-o', file]);
    runs.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(runs);
}

// The coarse picture's median where it came before the full one.
function coarse(steps) {
  const times = steps.map((s) => s.coarse).filter((t) => t !== undefined);
  return times.length ? `${median(times).toFixed(1)} ms (${times.length} of ${steps.length})` : 'after the full one';
}

async function wheelFigures(browser, server, name, search) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(server.url + search);
  await page.waitForFunction(() => document.getElementById('picture').dataset.picture === 'full', null,
    { timeout: 60000 });
  const { width, height } = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    return { width: canvas.width, height: canvas.height };
  });
  const steps = [];
  for (let i = 0; i < kSteps; ++i) steps.push(await wheelStep(page, i % 2 === 0 ? -100 : 100));
  const after = await page.evaluate(() => location.search);
  const renderer = rendererMs(after, width, height);
  const full = median(steps.map((s) => s.full));
  console.log(`${name.padEnd(8)} ${width}x${height}: moved picture ${median(steps.map((s) => s.moved)).toFixed(1)} ms, ` +
    `coarse ${coarse(steps)}, full ${full.toFixed(1)} ms; ` +
    `quorrals-render ${renderer.toFixed(1)} ms (page / renderer ${(full / renderer).toFixed(2)}), medians of ${kSteps}`);
  await page.close();
}

function fetchPicture(port, client, number, search) {
  return new Promise((resolve) => {
    const request = http.get({ host: '127.0.0.1', port, localAddress: `127.0.0.${client + 2}`,
      path: `/picture.png?${search}&s=320x200&p=client${client}&q=${number}` }, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
    });
    request.on('error', () => resolve(0));
  });
}

// Each client asks for one picture after another for a few seconds, each a view of its own.
async function manyClients(server, clients, seconds) {
  const end = Date.now() + seconds * 1000;
  const counts = new Array(clients).fill(0);
  const refused = new Array(clients).fill(0);
  await Promise.all(counts.map(async (_, client) => {
    for (let n = 1; Date.now() < end; ++n) {
      const x = (-0.75 + 0.001 * client + 1e-6 * n).toFixed(9);
      const status = await fetchPicture(server.port, client, n, `c=${x},0.1&r=0.01&d=1000`);
      if (status === 200) counts[client] += 1; else refused[client] += 1;
    }
  }));
  console.log(`${clients} clients at once for ${seconds} s: pictures each from ${Math.min(...counts)} to ` +
    `${Math.max(...counts)} (${counts.reduce((a, b) => a + b, 0)} in all), ${refused.reduce((a, b) => a + b, 0)} ` +
    `refused or waited for; server peak memory ${(peakKiB(server.child.pid) / 1024).toFixed(1)} MiB`);
}

const server = await startServer();
const browser = await launchBrowser();
try {
  await wheelFigures(browser, server, 'default', '?c=-0.5,0&r=1.25&d=200');
  await wheelFigures(browser, server, '1e-100', `?c=${deep},0&r=1e-100&d=3000`);
  await manyClients(server, 16, 5);
} finally {
  await browser.close();
  server.child.kill();
  await once(server.child, 'exit');
}
