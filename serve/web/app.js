// The explorer in a browser: the view is the page's address (?c=RE,IM&r=R&d=DETAIL&j=RE,IM), its
// pictures come from the server (picture.png), and every coordinate stays exact decimal text.
import * as D from './decimal.mjs';
import * as P from './plane.mjs';

const MANDELBROT = { re: D.parse('-0.5'), im: D.parse('0'), r: D.parse('1.25') };
const JULIA = { re: D.parse('0'), im: D.parse('0'), r: D.parse('1.5') };
const DEFAULT_DETAIL = 200;
const MAX_DETAIL = 16777216;
const MAX_SIDE = 4096;
const MAX_POSTER_SIDE = 16384;
const LARGEST_RADIUS = D.parse('1000');
// The first picture of a view has a quarter of the width and height.
const COARSE = 4;

const $ = (id) => document.getElementById(id);
const canvas = $('picture');
const context = canvas.getContext('2d');
const page = pageName();

let view = null; // { re, im, r, d, j }: decimals, the detail, and null or the Julia constant {re, im}
let shown = null; // the picture on the canvas: { bitmap, view, sequence, full }
let sequence = 0;
let requests = [];
let picking = false;
let mandelbrotBefore = null;
let pointer = null;
let posterSequence = 0;

function pageName() {
  if (window.crypto && crypto.randomUUID) return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

function say(text, problem = false) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('problem', problem);
}

// The view of an address, and what was wrong with it (the default view then stands in).
function viewFromAddress(search) {
  const params = new URLSearchParams(search);
  const v = { ...MANDELBROT, d: DEFAULT_DETAIL, j: null };
  const pair = (text) => {
    const parts = text.split(',');
    const values = parts.length === 2 ? parts.map(D.parse) : [null];
    return values.every((x) => x !== null) ? { re: values[0], im: values[1] } : null;
  };
  const problems = [];
  if (params.has('j')) {
    v.j = pair(params.get('j'));
    if (!v.j) problems.push('j');
    Object.assign(v, JULIA);
  }
  if (params.has('c')) {
    const c = pair(params.get('c'));
    if (c) Object.assign(v, c);
    else problems.push('c');
  }
  if (params.has('r')) {
    const r = D.parse(params.get('r'));
    if (r && r.m > 0n) v.r = r;
    else problems.push('r');
  }
  if (params.has('d')) {
    const d = Number(params.get('d'));
    if (Number.isInteger(d) && d >= 0 && d <= MAX_DETAIL) v.d = d;
    else problems.push('d');
  }
  return { view: v, problem: problems.length ? `the address's ${problems.join(', ')} could not be read` : '' };
}

function address(v) {
  let text = `?c=${P.centreText(v)}&r=${P.radiusText(v)}&d=${v.d}`;
  if (v.j) text += `&j=${D.toText(v.j.re)},${D.toText(v.j.im)}`;
  return text;
}

function query(v, width, height) {
  return `${address(v).slice(1)}&s=${width}x${height}`;
}

function sameFractal(a, b) {
  if (!a.j || !b.j) return !a.j && !b.j;
  return D.compare(a.j.re, b.j.re) === 0 && D.compare(a.j.im, b.j.im) === 0;
}

// The canvas takes the size of its box in device pixels, at most MAX_SIDE a side.
function fitCanvas() {
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.min(MAX_SIDE, Math.round(box.width * ratio)));
  const height = Math.max(1, Math.min(MAX_SIDE, Math.round(box.height * ratio)));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
}

// A pointer's position in picture pixels from the top left corner.
function positionOf(event) {
  const box = canvas.getBoundingClientRect();
  return {
    x: ((event.clientX - box.left) * canvas.width) / box.width,
    y: ((event.clientY - box.top) * canvas.height) / box.height,
  };
}

// The last picture, moved and scaled to where its view lies in the current one.
function draw() {
  const { width, height } = canvas;
  context.fillStyle = '#000';
  context.fillRect(0, 0, width, height);
  if (!shown || !sameFractal(shown.view, view)) return;
  const place = P.placement(shown.view, shown.bitmap.height, view, width, height);
  const w = shown.bitmap.width * place.scale;
  const h = shown.bitmap.height * place.scale;
  if (!Number.isFinite(w) || !Number.isFinite(h) || w < 0.5 || h < 0.5) return;
  // At one picture pixel a canvas pixel, the picture's own pixels.
  context.imageSmoothingEnabled = place.scale !== 1;
  context.drawImage(shown.bitmap, place.x - w / 2, place.y - h / 2, w, h);
}

async function fetchPicture(v, width, height, number, full) {
  const controller = new AbortController();
  requests.push(controller);
  let response;
  try {
    response = await fetch(`picture.png?${query(v, width, height)}&p=${page}&q=${number}`, {
      signal: controller.signal,
    });
    if (number !== sequence) return false;
    if (!response.ok) {
      // A newer picture of the page superseded this one.
      if (response.status !== 409) say((await response.text()).trim(), true);
      return false;
    }
    const bitmap = await createImageBitmap(await response.blob());
    if (number !== sequence) return false;
    if (!full && shown && shown.sequence === number && shown.full) return false;
    shown = { bitmap, view: v, sequence: number, full };
    draw();
    canvas.dataset.picture = full ? 'full' : 'coarse';
    // The address of the view drawn, which the browser tests wait for.
    canvas.dataset.view = address(v);
    return true;
  } catch (error) {
    if (error.name !== 'AbortError') say('the server cannot be reached', true);
    return false;
  }
}

// A coarse picture of the view first, then the full one; earlier requests are called off.
function render() {
  fitCanvas();
  draw();
  const { width, height } = canvas;
  sequence += 1;
  const number = sequence;
  for (const controller of requests) controller.abort();
  requests = [];
  canvas.dataset.picture = 'pending';
  say('computing…');
  const started = performance.now();
  const v = view;
  const coarseWidth = Math.ceil(width / COARSE);
  const coarseHeight = Math.ceil(height / COARSE);
  if (coarseWidth > 1 && coarseHeight > 1) fetchPicture(v, coarseWidth, coarseHeight, number, false);
  fetchPicture(v, width, height, number, true).then((drawn) => {
    if (drawn) say(`${width}×${height} in ${Math.round(performance.now() - started)} ms`);
  });
}

function syncControls() {
  $('detail').value = String(view.d);
  $('julia').setAttribute('aria-pressed', String(Boolean(view.j)));
  $('julia').textContent = view.j ? 'Mandelbrot' : 'Julia';
}

// The view becomes the page's: a new entry of the history (push), the same entry (replace).
function setAddress(how) {
  const target = address(view);
  if (target === location.search) return;
  if (how === 'push') history.pushState(null, '', target);
  else history.replaceState(null, '', target);
}

function commit(v, how = 'push') {
  if (D.compare(v.r, LARGEST_RADIUS) > 0) v = { ...v, r: LARGEST_RADIUS };
  view = v;
  setAddress(how);
  syncControls();
  render();
}

// --- The read-out of the point under the pointer and its iteration count.

let probing = false;
let nextProbe = null;

function pointText(point) {
  const im = D.toText(point.im);
  return `${D.toText(point.re)} ${im.startsWith('-') ? '−' : '+'} ${im.replace(/^-/, '')} i`;
}

function readOut(position) {
  const { width, height } = canvas;
  const x = Math.min(width - 1, Math.max(0, Math.floor(position.x)));
  const y = Math.min(height - 1, Math.max(0, Math.floor(position.y)));
  const text = pointText(P.pointAt(view, width, height, x, y + 1));
  $('readout').textContent = text;
  $('readout').title = text;
  nextProbe = { address: `probe?${query(view, width, height)}&x=${x}&y=${y}`, text };
  if (!probing) probe();
}

async function probe() {
  probing = true;
  while (nextProbe) {
    const job = nextProbe;
    nextProbe = null;
    try {
      const response = await fetch(job.address);
      if (!response.ok || nextProbe) continue;
      const { count, detail } = await response.json();
      const what = count >= detail ? `inside (${count} iterations)` : `${count} iterations`;
      // The count first: a long point is cut at its end.
      $('readout').textContent = `${what} · ${job.text}`;
    } catch {
      // The next move asks again.
    }
  }
  probing = false;
}

// --- Pointers: drag to pan, shift+drag a rectangle, two fingers to pinch.

const pointers = new Map();
let gesture = null;

const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
const middle = (a, b) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

function showRectangle(g, p) {
  const box = canvas.getBoundingClientRect();
  const scale = box.width / canvas.width;
  const rectangle = $('rectangle');
  rectangle.hidden = false;
  rectangle.style.left = `${Math.min(g.x, p.x) * scale}px`;
  rectangle.style.top = `${Math.min(g.y, p.y) * scale}px`;
  rectangle.style.width = `${Math.abs(p.x - g.x) * scale}px`;
  rectangle.style.height = `${Math.abs(p.y - g.y) * scale}px`;
}

// The view that the rectangle from g to p fills.
function zoomIntoRectangle(g, p) {
  $('rectangle').hidden = true;
  const { width, height } = canvas;
  const w = Math.abs(p.x - g.x);
  const h = Math.abs(p.y - g.y);
  if (w < 4 || h < 4) return;
  const centre = P.pointAt(view, width, height, (g.x + p.x) / 2, (g.y + p.y) / 2);
  const factor = Math.max(w / width, h / height);
  const r = D.roundSignificant(D.mul(view.r, D.fromNumber(factor)), 12);
  commit({ ...view, re: centre.re, im: centre.im, r });
}

function pickConstant(position) {
  const { width, height } = canvas;
  const j = P.pointAt(view, width, height, position.x, position.y);
  mandelbrotBefore = view;
  picking = false;
  canvas.classList.remove('picking');
  commit({ ...JULIA, d: view.d, j });
}

canvas.addEventListener('pointerdown', (event) => {
  if (event.button !== 0) return;
  canvas.setPointerCapture(event.pointerId);
  const p = positionOf(event);
  pointers.set(event.pointerId, p);
  if (pointers.size === 2) {
    const [a, b] = [...pointers.values()];
    gesture = { kind: 'pinch', start: view, middle: middle(a, b), distance: Math.max(1, distance(a, b)) };
  } else if (pointers.size === 1) {
    gesture = { kind: event.shiftKey ? 'rectangle' : 'pan', start: view, x: p.x, y: p.y, moved: false };
  }
});

canvas.addEventListener('pointermove', (event) => {
  const p = positionOf(event);
  pointer = p;
  if (!pointers.has(event.pointerId)) {
    readOut(p);
    return;
  }
  pointers.set(event.pointerId, p);
  if (!gesture) return;
  const { width, height } = canvas;
  if (gesture.kind === 'pan') {
    const dx = p.x - gesture.x;
    const dy = p.y - gesture.y;
    if (Math.abs(dx) + Math.abs(dy) > 2) gesture.moved = true;
    if (!gesture.moved) return;
    view = P.panned(gesture.start, width, height, dx, dy);
    draw();
  } else if (gesture.kind === 'rectangle') {
    showRectangle(gesture, p);
  } else if (gesture.kind === 'pinch' && pointers.size === 2) {
    const [a, b] = [...pointers.values()];
    const m = middle(a, b);
    const zoomed = P.zoomedAbout(gesture.start, width, height, gesture.middle.x, gesture.middle.y,
      gesture.distance / Math.max(1, distance(a, b)));
    view = P.panned(zoomed, width, height, m.x - gesture.middle.x, m.y - gesture.middle.y);
    draw();
  }
});

function endPointer(event) {
  if (!pointers.has(event.pointerId)) return;
  const p = positionOf(event);
  pointers.delete(event.pointerId);
  const g = gesture;
  if (!g) return;
  if (g.kind === 'pinch') {
    gesture = null;
    commit(view);
  } else if (pointers.size === 0) {
    gesture = null;
    if (g.kind === 'rectangle') zoomIntoRectangle(g, p);
    else if (g.moved) commit(view);
    else if (picking && event.type === 'pointerup') pickConstant(p);
  }
}
canvas.addEventListener('pointerup', endPointer);
canvas.addEventListener('pointercancel', endPointer);

canvas.addEventListener('dblclick', (event) => {
  const p = positionOf(event);
  const { width, height } = canvas;
  commit(P.zoomedAbout(view, width, height, p.x, p.y, event.shiftKey ? 2 : 0.5));
});

// The wheel zooms at once: the old picture is drawn moved and scaled and the new one asked for;
// further steps within the same frame wait for the next one, so that a frame makes one request at
// most (a newer request stops the work of the older ones). The address follows, one history entry
// a turn of the wheel.
let wheelTimer = 0;
let wheelTurning = false;
let wheelFrame = 0;
let wheelAgain = false;
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  const p = positionOf(event);
  const { width, height } = canvas;
  const lines = event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? 800 : 1;
  const factor = 2 ** Math.max(-4, Math.min(4, (event.deltaY * lines) / 300));
  const zoomed = P.zoomedAbout(view, width, height, p.x, p.y, factor);
  if (D.compare(zoomed.r, LARGEST_RADIUS) > 0) return;
  view = zoomed;
  draw();
  setAddress(wheelTurning ? 'replace' : 'push');
  wheelTurning = true;
  clearTimeout(wheelTimer);
  wheelTimer = setTimeout(() => { wheelTurning = false; }, 200);
  if (wheelFrame) {
    wheelAgain = true;
    return;
  }
  render();
  wheelFrame = requestAnimationFrame(function nextFrame() {
    if (!wheelAgain) {
      wheelFrame = 0;
      return;
    }
    wheelAgain = false;
    render();
    wheelFrame = requestAnimationFrame(nextFrame);
  });
}, { passive: false });

window.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLInputElement || !pointer) return;
  if ((event.key === 'j' || event.key === 'J') && !view.j) pickConstant(pointer);
});

// --- The toolbar.

$('reset').addEventListener('click', () => commit({ ...(view.j ? JULIA : MANDELBROT), d: view.d, j: view.j }));

$('detail').addEventListener('change', () => {
  const d = Number($('detail').value);
  if (Number.isInteger(d) && d >= 0 && d <= MAX_DETAIL) commit({ ...view, d });
  else say(`the detail goes from 0 to ${MAX_DETAIL}`, true);
});

$('julia').addEventListener('click', () => {
  if (view.j) {
    commit({ ...(mandelbrotBefore ?? MANDELBROT), d: view.d, j: null });
    return;
  }
  picking = !picking;
  canvas.classList.toggle('picking', picking);
  say(picking ? 'click a point of the picture for the Julia constant' : '');
});

// The command line of the latest settings: an answer overtaken by a later request is dropped.
let commandRequests = 0;
async function showCommand(target, width, height, samples) {
  const extra = samples > 1 ? `&n=${samples}` : '';
  commandRequests += 1;
  const number = commandRequests;
  let text;
  try {
    const response = await fetch(`command?${query(view, width, height)}${extra}`);
    text = (await response.text()).trim();
  } catch {
    text = 'the server cannot be reached';
  }
  if (number === commandRequests) target.textContent = text;
}

$('command').addEventListener('click', () => {
  showCommand($('command-line'), canvas.width, canvas.height, 1);
  $('command-dialog').showModal();
});

$('command-copy').addEventListener('click', () => {
  navigator.clipboard?.writeText($('command-line').textContent);
});

function posterSettings() {
  const side = (id) => Math.max(1, Math.min(MAX_POSTER_SIDE, Math.round(Number($(id).value)) || 1));
  const samples = Math.max(1, Math.min(16, Math.round(Number($('poster-samples').value)) || 1));
  return { width: side('poster-width'), height: side('poster-height'), samples };
}

function showPosterCommand() {
  const { width, height, samples } = posterSettings();
  showCommand($('poster-command'), width, height, samples);
}

$('poster').addEventListener('click', () => {
  $('poster-width').value = String(Math.min(MAX_POSTER_SIDE, canvas.width * 2));
  $('poster-height').value = String(Math.min(MAX_POSTER_SIDE, canvas.height * 2));
  $('poster-progress').value = 0;
  $('poster-status').textContent = '';
  $('poster-link').hidden = true;
  showPosterCommand();
  $('poster-dialog').showModal();
});

for (const id of ['poster-width', 'poster-height', 'poster-samples']) {
  $(id).addEventListener('input', showPosterCommand);
}

// The poster is made on the server while the bar follows its strips.
$('poster-render').addEventListener('click', async () => {
  const { width, height, samples } = posterSettings();
  posterSequence += 1;
  const bar = $('poster-progress');
  const link = $('poster-link');
  link.hidden = true;
  bar.value = 0;
  $('poster-status').textContent = `rendering ${width}×${height}…`;
  const follow = setInterval(async () => {
    try {
      const { done, total } = await (await fetch(`progress?p=${page}`)).json();
      if (total > 0) bar.value = done / total;
    } catch {
      // The next tick asks again.
    }
  }, 250);
  try {
    const response = await fetch(`poster.png?${query(view, width, height)}&n=${samples}&p=${page}&q=${posterSequence}`);
    if (!response.ok) {
      $('poster-status').textContent = (await response.text()).trim();
      return;
    }
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(await response.blob());
    link.download = `quorrals-${width}x${height}.png`;
    link.hidden = false;
    bar.value = 1;
    $('poster-status').textContent = 'done';
  } catch {
    $('poster-status').textContent = 'the server cannot be reached';
  } finally {
    clearInterval(follow);
  }
});

// --- The history and the window.

window.addEventListener('popstate', () => {
  view = viewFromAddress(location.search).view;
  syncControls();
  render();
});

// A new size of the canvas's box: the old picture at once, a new one once the size holds.
let resizeTimer = 0;
new ResizeObserver(() => {
  const { width, height } = canvas;
  fitCanvas();
  if (canvas.width === width && canvas.height === height) return;
  draw();
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(render, 200);
}).observe(canvas);

const opened = viewFromAddress(location.search);
view = opened.view;
setAddress('replace');
syncControls();
render();
if (opened.problem) say(opened.problem, true);
