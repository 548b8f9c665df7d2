// The page's exact decimals and view geometry, under node's own test runner.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import * as D from '../../serve/web/decimal.mjs';
import * as P from '../../serve/web/plane.mjs';

const d = (text) => D.parse(text);

test('decimal text is read strictly and written back exactly', () => {
  const cases = [
    ['0', '0'], ['-0.750', '-0.75'], ['1e-3', '0.001'], ['2.5E3', '2500'], ['-0.0', '0'],
    ['123456789012345678901234567890.000000000000000000000000000001',
      '123456789012345678901234567890.000000000000000000000000000001'],
  ];
  for (const [text, plain] of cases) assert.equal(D.toText(d(text)), plain, text);
  for (const bad of ['', '-', '.5', '5.', '1e', '1e+', '+1', '1,0', '0x10', 'NaN', '1e1234567', ' 1']) {
    assert.equal(D.parse(bad), null, bad);
  }
});

test('sums, products and roundings keep every digit', () => {
  assert.equal(D.toText(D.add(d('0.1'), d('0.2'))), '0.3');
  assert.equal(D.toText(D.sub(d('1e-100'), d('1e-101'))), `0.${'0'.repeat(100)}9`);
  assert.equal(D.toText(D.mul(d('-1.5'), d('1e-200'))), `-0.${'0'.repeat(199)}15`);
  assert.equal(D.toText(D.divInt(d('2'), 3, 5)), '0.66667');
  assert.equal(D.toText(D.divInt(d('-2'), 3, 5)), '-0.66667');
  assert.equal(D.toText(D.roundTo(d('-0.125'), 2)), '-0.13');
  assert.equal(D.toText(D.roundTo(d('1250'), -2)), '1300');
  assert.equal(D.toScientific(d('0.000123456'), 3), '1.23e-4');
  assert.equal(D.toScientific(d('-1e-1000'), 12), '-1e-1000');
  assert.equal(D.exponent(d('0.00999')), -3);
  assert.equal(D.compare(d('1e-300'), d('0')), 1);
  assert.equal(D.toText(D.fromNumber(0.1)), '0.1');
});

test('ratios come out right far beyond the range of Numbers', () => {
  assert.equal(D.ratio(d('3e-1000'), d('2e-1000')), 1.5);
  assert.ok(Math.abs(D.ratio(d('1e-500'), d('3e-501')) - 10 / 3) < 1e-15);
  assert.equal(D.ratio(d('-7'), d('2')), -3.5);
  assert.equal(D.ratio(d('0'), d('1e-900')), 0);
});

test('a deep view pans and zooms about the pointer without losing digits', () => {
  const view = { re: d('-1.25066'), im: d(`0.02012${'3'.repeat(90)}`), r: d('1e-100') };
  const width = 600;
  const height = 400;
  // One pixel is 2r / height = 5e-103: the centre keeps three digits below it.
  const moved = P.panned(view, width, height, 10, -4);
  assert.equal(D.toText(D.sub(view.re, moved.re)), `0.${'0'.repeat(101)}5`);
  assert.equal(D.toText(D.sub(moved.im, view.im)), `-0.${'0'.repeat(101)}2`);
  // Zooming by 1/2 about a point keeps that point under the pointer.
  const x = 450.5;
  const y = 100.25;
  const before = P.pointAt(view, width, height, x, y);
  const zoomed = P.zoomedAbout(view, width, height, x, y, 0.5);
  assert.equal(P.radiusText(zoomed), '5e-101');
  const after = P.pointAt(zoomed, width, height, x, y);
  const tolerance = D.divInt(P.pixelSize(zoomed, height), 100, 0);
  for (const part of ['re', 'im']) {
    const gap = D.sub(after[part], before[part]);
    assert.ok(D.compare(gap.m < 0n ? { ...gap, m: -gap.m } : gap, tolerance) <= 0, part);
  }
  // The old picture drawn in the new view: half as large a radius doubles its pixels.
  const place = P.placement(view, height, zoomed, width, height);
  assert.equal(place.scale, 2);
  assert.ok(Math.abs(place.x - (width / 2 + (width / 2 - x))) < 1e-6);
  assert.ok(Math.abs(place.y - (height / 2 + (height / 2 - y))) < 1e-6);
});

test('a view near 1 keeps its radius as plain text', () => {
  const view = { re: d('-0.5'), im: d('0'), r: d('1') };
  assert.equal(P.radiusText(view), '1');
  assert.equal(P.centreText(view), '-0.5,0');
  assert.equal(P.radiusText(P.zoomedAbout(view, 600, 400, 300, 200, 0.25)), '0.25');
  assert.ok(P.sameView(view, { re: d('-0.50'), im: d('0e5'), r: d('1.0') }));
});
