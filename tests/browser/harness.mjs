// What the browser tests share: a quorrals-serve of their own on a free loopback port, and
// Debian's headless Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { chromium } from 'playwright-core';

export const servePath = process.env.QUORRALS_SERVE ?? '../../build/native/bin/quorrals-serve';
export const renderPath = process.env.QUORRALS_RENDER ?? '../../build/native/bin/quorrals-render';

// The server, started on port 0; resolves once it has said its address.
export async function startServer() {
  const child = spawn(servePath, ['--listen', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  for await (const chunk of child.stdout) {
    output += chunk;
    const match = /http:\/\/[^ ]+\//.exec(output);
    if (match) return { url: match[0], stop: async () => { child.kill(); await once(child, 'exit'); } };
  }
  throw new Error(`quorrals-serve ended without an address: ${output}`);
}

export async function launchBrowser() {
  // Root may not use Chromium's sandbox.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath: process.env.QUORRALS_CHROMIUM ?? '/usr/bin/chromium', args });
}
