// The README's picture of the explorer in a browser: node screenshot.mjs OUT.png
// (QUORRALS_SERVE names the server, as for the tests).
import { launchBrowser, startServer } from './harness.mjs';

const out = process.argv[2] ?? 'serve.png';
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1120, height: 640 } });
  await page.goto(`${server.url}?c=-0.74529,0.11307&r=0.0062&d=800`);
  const full = () => document.getElementById('picture').dataset.picture === 'full';
  await page.waitForFunction(full);
  const box = await page.$eval('#picture', (canvas) => canvas.getBoundingClientRect().toJSON());
  await page.mouse.move(box.left + box.width * 0.62, box.top + box.height * 0.4);
  await page.waitForFunction(() => document.getElementById('readout').textContent.includes('iterations'));
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  await server.stop();
}
