// Exact decimal numbers for coordinates of any depth: a value is m / 10^s with m a BigInt and s a
// whole number of fraction digits, so that no coordinate ever passes through a JavaScript Number.

const DECIMAL = /^(-?)(\d+)(?:\.(\d+))?(?:[eE]([+-]?\d{1,6}))?$/;

function normal(m, s) {
  while (s > 0 && m % 10n === 0n) {
    m /= 10n;
    s -= 1;
  }
  if (m === 0n) s = 0;
  return { m, s };
}

const pow10 = (n) => 10n ** BigInt(n);

// Decimal text ("-0.75", "1e-100", "2.5E3") to a value; null for anything else.
export function parse(text) {
  const match = DECIMAL.exec(text);
  if (!match) return null;
  const fraction = match[3] ?? '';
  let m = BigInt(match[2] + fraction);
  let s = fraction.length - Number(match[4] ?? 0);
  if (match[1]) m = -m;
  if (s < 0) {
    m *= pow10(-s);
    s = 0;
  }
  return normal(m, s);
}

// The shortest decimal that reads back as this finite Number: 0.1 for 0.1.
export function fromNumber(x) {
  return parse(String(x));
}

export function fromInt(n) {
  return { m: BigInt(n), s: 0 };
}

function aligned(a, b) {
  const s = Math.max(a.s, b.s);
  return [a.m * pow10(s - a.s), b.m * pow10(s - b.s), s];
}

export function add(a, b) {
  const [x, y, s] = aligned(a, b);
  return normal(x + y, s);
}

export function sub(a, b) {
  const [x, y, s] = aligned(a, b);
  return normal(x - y, s);
}

export function mul(a, b) {
  return normal(a.m * b.m, a.s + b.s);
}

export function compare(a, b) {
  const [x, y] = aligned(a, b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// n / d rounded half away from zero, for BigInts, d > 0.
function divRound(n, d) {
  const q = n / d;
  const r = n - q * d;
  if (2n * (r < 0n ? -r : r) >= d) return n < 0n ? q - 1n : q + 1n;
  return q;
}

// a / n for a whole number n > 0, to `digits` more fraction digits than a has.
export function divInt(a, n, digits) {
  return normal(divRound(a.m * pow10(digits), BigInt(n)), a.s + digits);
}

// a rounded half away from zero to s fraction digits (s may be negative: tens, hundreds, ...).
export function roundTo(a, s) {
  if (s >= a.s) return a;
  const m = divRound(a.m, pow10(a.s - s));
  return s >= 0 ? normal(m, s) : normal(m * pow10(-s), 0);
}

// floor(log10 |a|); -Infinity for 0.
export function exponent(a) {
  if (a.m === 0n) return -Infinity;
  const digits = (a.m < 0n ? -a.m : a.m).toString().length;
  return digits - 1 - a.s;
}

// a rounded to this many significant digits.
export function roundSignificant(a, digits) {
  if (a.m === 0n) return a;
  return roundTo(a, digits - 1 - exponent(a));
}

// Plain decimal text: "-0.00125", "42".
export function toText(a) {
  const negative = a.m < 0n;
  let digits = (negative ? -a.m : a.m).toString();
  if (a.s > 0) {
    digits = digits.padStart(a.s + 1, '0');
    digits = `${digits.slice(0, digits.length - a.s)}.${digits.slice(digits.length - a.s)}`;
  }
  return (negative ? '-' : '') + digits;
}

// Scientific text of at most `digits` significant digits: "1e-100", "-2.5e3"; "0" for 0.
export function toScientific(a, digits) {
  if (a.m === 0n) return '0';
  const r = roundSignificant(a, digits);
  const e = exponent(r);
  const negative = r.m < 0n;
  const text = (negative ? -r.m : r.m).toString().replace(/0+$/, '');
  const mantissa = text.length > 1 ? `${text[0]}.${text.slice(1)}` : text;
  return `${negative ? '-' : ''}${mantissa}e${e}`;
}

// a / b as a Number, however small or large both are (0 or Infinity where the quotient is).
export function ratio(a, b) {
  if (b.m === 0n) throw new RangeError('ratio: division by zero');
  if (a.m === 0n) return 0;
  // 20 significant digits of the quotient, and its power of ten apart.
  const shift = 20 - (exponent(a) - exponent(b));
  const q = shift >= 0 ? (a.m * pow10(shift)) / b.m : a.m / (b.m * pow10(-shift));
  return Number(`${q}e${b.s - a.s - shift}`);
}

export function toNumber(a) {
  return Number(toScientific(a, 17));
}
