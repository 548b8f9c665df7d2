// Views of the plane and the pixels of a picture of them, in exact decimals (decimal.mjs). A view
// is { re, im, r }: the centre and half the picture's height, as decimal values. Pixel positions
// are Numbers measured from the picture's top left corner, in picture pixels.
import * as D from './decimal.mjs';

// Fraction digits of the plane's size of one pixel, and some to spare: what a centre keeps.
const SPARE_DIGITS = 3;
const RADIUS_DIGITS = 12;

// The plane's size of one pixel, to a few significant digits more than a position needs.
export function pixelSize(view, height) {
  return D.divInt(D.add(view.r, view.r), height, 20 - Math.min(0, D.exponent(view.r)));
}

function keptDigits(view, height) {
  return Math.max(0, SPARE_DIGITS - D.exponent(pixelSize(view, height)));
}

// The point at picture position (x, y): as exact as the pixel needs, rounded below it.
export function pointAt(view, width, height, x, y) {
  const step = pixelSize(view, height);
  const digits = keptDigits(view, height);
  const dx = D.mul(D.fromNumber(x - width / 2), step);
  const dy = D.mul(D.fromNumber(height / 2 - y), step);
  return { re: D.roundTo(D.add(view.re, dx), digits), im: D.roundTo(D.add(view.im, dy), digits) };
}

// The view moved by (dx, dy) pixels, as a drag of the picture moves it.
export function panned(view, width, height, dx, dy) {
  const centre = pointAt(view, width, height, width / 2 - dx, height / 2 - dy);
  return { ...view, re: centre.re, im: centre.im };
}

// The view whose radius is `factor` times this one's, with the point at (x, y) kept where it is.
export function zoomedAbout(view, width, height, x, y, factor) {
  const r = D.roundSignificant(D.mul(view.r, D.fromNumber(factor)), RADIUS_DIGITS);
  const grown = { ...view, r };
  // The point under (x, y) stays: the centre moves towards it by (1 - factor) of its offset.
  const keep = 1 - factor;
  const centre = pointAt(view, width, height, width / 2 + (x - width / 2) * keep, height / 2 + (y - height / 2) * keep);
  const digits = keptDigits(grown, height);
  return { ...grown, re: D.roundTo(centre.re, digits), im: D.roundTo(centre.im, digits) };
}

// Where a picture of view `from` (fromHeight pixels high) lies in a picture of view `to`: its
// centre's position and how many pixels of `to` one of its pixels spans.
export function placement(from, fromHeight, to, width, height) {
  const step = pixelSize(to, height);
  const scale = D.ratio(D.mul(from.r, D.fromInt(height)), D.mul(to.r, D.fromInt(fromHeight)));
  return {
    x: width / 2 + D.ratio(D.sub(from.re, to.re), step),
    y: height / 2 - D.ratio(D.sub(from.im, to.im), step),
    scale,
  };
}

export function sameView(a, b) {
  return D.compare(a.re, b.re) === 0 && D.compare(a.im, b.im) === 0 && D.compare(a.r, b.r) === 0;
}

// Texts of a view for an address and a request: the centre plain, the radius plain or, far from 1,
// in scientific form.
export function centreText(view) {
  return `${D.toText(view.re)},${D.toText(view.im)}`;
}

export function radiusText(view) {
  const e = D.exponent(view.r);
  return e >= -6 && e <= 6 ? D.toText(D.roundSignificant(view.r, RADIUS_DIGITS)) : D.toScientific(view.r, RADIUS_DIGITS);
}
