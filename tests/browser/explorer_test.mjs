// The explorer's page in headless Chromium: a shared link of a deep view shows the renderer's
// picture pixel for pixel; drag, wheel and rectangle move the view (the address follows exactly),
// Back returns to the view before, and a poster is the renderer's file.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import * as D from '../../serve/web/decimal.mjs';
import * as P from '../../serve/web/plane.mjs';
import { launchBrowser, renderPath, startServer } from './harness.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'quorrals-browser-'));
let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openPage(search = '') {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 }, acceptDownloads: true });
  page.on('pageerror', (error) => assert.fail(`the page threw: ${error.message}`));
  await page.goto(server.url + search);
  await pictureOfAddress(page);
  return page;
}

// Waits until the full picture of the address's view is on the canvas.
async function pictureOfAddress(page) {
  await page.waitForFunction(() => {
    const canvas = document.getElementById('picture');
    return canvas.dataset.picture === 'full' && canvas.dataset.view === location.search;
  }, null, { timeout: 30000 });
}

// Waits a moment for the page's address to become this one, then holds it to it.
async function expectAddress(page, search) {
  await page.waitForFunction((s) => location.search === s, search, { timeout: 5000 }).catch(() => {});
  assert.equal(await page.evaluate(() => location.search), search);
}

function viewOf(search) {
  const params = new URLSearchParams(search);
  const [re, im] = params.get('c').split(',').map(D.parse);
  return { re, im, r: D.parse(params.get('r')), d: Number(params.get('d')) };
}

function searchOf(view) {
  return `?c=${P.centreText(view)}&r=${P.radiusText(view)}&d=${view.d}`;
}

async function canvasGeometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const box = canvas.getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height, W: canvas.width, H: canvas.height };
  });
}

// A point of the page, in the picture's pixels, as the page reads it from the pointer.
function pixelOf(g, clientX, clientY) {
  return { x: ((clientX - g.left) * g.W) / g.width, y: ((clientY - g.top) * g.H) / g.height };
}

// The canvas's pixels against the renderer's file of the page's view at the canvas's size.
async function assertCanvasIsRenderersPicture(page, name) {
  const g = await canvasGeometry(page);
  const params = new URLSearchParams(await page.evaluate(() => location.search));
  const file = join(scratch, `${name}.png`);
  execFileSync(renderPath, ['--center', params.get('c'), '--radius', params.get('r'), '--size', `${g.W}x${g.H}`,
    '--detail', params.get('d'), '-o', file]);
  const differing = await page.evaluate(async (png) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = document.getElementById('picture');
    if (bitmap.width !== canvas.width || bitmap.height !== canvas.height) return -1;
    const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    reference.drawImage(bitmap, 0, 0);
    const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < want.length; i += 1) if (want[i] !== got[i]) count += 1;
    return count;
  }, readFileSync(file).toString('base64'));
  assert.equal(differing, 0, `${name}: the canvas differs from quorrals-render's picture`);
}

test('a shared link of a view 1e-100 deep shows the renderer\'s picture', async () => {
  const link = '?c=-1.7490778147,0.000000000342&r=1e-100&d=3000';
  const page = await openPage(link);
  await expectAddress(page, link);
  await assertCanvasIsRenderersPicture(page, 'deep-link');
  await page.close();
});

test('drag, wheel and rectangle move the view; Back returns to the one before', async () => {
  const page = await openPage();
  const g = await canvasGeometry(page);
  let view = viewOf(await page.evaluate(() => location.search));
  const at = (x, y) => [Math.round(g.left + x), Math.round(g.top + y)];

  // Drag by (-100, -50): the plane moves with the pointer.
  await page.mouse.move(...at(400, 300));
  await page.mouse.down();
  await page.mouse.move(...at(300, 250), { steps: 5 });
  await page.mouse.up();
  const dragFrom = pixelOf(g, ...at(400, 300));
  const dragTo = pixelOf(g, ...at(300, 250));
  view = { ...P.panned(view, g.W, g.H, dragTo.x - dragFrom.x, dragTo.y - dragFrom.y), d: view.d };
  await expectAddress(page, searchOf(view));
  await pictureOfAddress(page);

  // One turn of the wheel towards the screen halves the radius about the pointer.
  await page.mouse.move(...at(500, 200));
  await page.mouse.wheel(0, -300);
  const wheelAt = pixelOf(g, ...at(500, 200));
  view = { ...P.zoomedAbout(view, g.W, g.H, wheelAt.x, wheelAt.y, 0.5), d: view.d };
  await expectAddress(page, searchOf(view));
  await pictureOfAddress(page);
  const afterWheel = searchOf(view);

  // The read-out names the point under the pointer and its count.
  await page.mouse.move(...at(250, 250));
  await page.waitForFunction(() => document.getElementById('readout').textContent.includes('iterations'));

  // Shift and a rectangle: its centre becomes the view's, its larger share of the picture the zoom.
  await page.keyboard.down('Shift');
  await page.mouse.move(...at(200, 150));
  await page.mouse.down();
  await page.mouse.move(...at(360, 230), { steps: 4 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  const corner = pixelOf(g, ...at(200, 150));
  const other = pixelOf(g, ...at(360, 230));
  const centre = P.pointAt(view, g.W, g.H, (corner.x + other.x) / 2, (corner.y + other.y) / 2);
  const factor = Math.max((other.x - corner.x) / g.W, (other.y - corner.y) / g.H);
  view = { ...view, ...centre, r: D.roundSignificant(D.mul(view.r, D.fromNumber(factor)), 12) };
  await expectAddress(page, searchOf(view));
  await pictureOfAddress(page);

  await page.goBack();
  await expectAddress(page, afterWheel);
  await pictureOfAddress(page);
  await assertCanvasIsRenderersPicture(page, 'after-back');
  await page.close();
});

test('a poster of the view is the renderer\'s file with its samples', async () => {
  const page = await openPage('?c=-0.7453,0.1127&r=0.0065&d=500');
  await page.click('#poster');
  await page.fill('#poster-width', '150');
  await page.fill('#poster-height', '100');
  await page.fill('#poster-samples', '3');
  await page.click('#poster-render');
  await page.waitForSelector('#poster-link:not([hidden])', { timeout: 30000 });
  assert.equal(await page.$eval('#poster-progress', (bar) => bar.value), 1);
  await page.waitForFunction(() => document.getElementById('poster-command').textContent.includes('--samples 3'));
  assert.match(await page.textContent('#poster-command'), / --size 150x100 --detail 500 --samples 3 -o quorrals.png$/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#poster-link')]);
  assert.equal(download.suggestedFilename(), 'quorrals-150x100.png');
  const poster = readFileSync(await download.path());
  const file = join(scratch, 'poster.png');
  execFileSync(renderPath, ['--center', '-0.7453,0.1127', '--radius', '0.0065', '--size', '150x100', '--detail', '500',
    '--samples', '3', '-o', file]);
  assert.ok(poster.equals(readFileSync(file)), 'the poster differs from quorrals-render\'s file');
  await page.close();
});
