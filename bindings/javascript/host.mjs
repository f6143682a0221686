// kavendil-host.wasm as the package calls it (host_calls.c): arguments
// copied into its memory, the library's refusals thrown as RangeErrors with
// its message. Nothing here checks a value; the library does.

const PAGE = 65536;
const decoder = new TextDecoder();
const encoder = new TextEncoder();

export class Host {
  constructor(instance) {
    this.exports = instance.exports;
    this.memory = this.exports.memory;
    this.base = 0;
    this.bytes = 0;
    this.reserve(PAGE);
    this.texts = [];
  }

  // At least `bytes` of room at this.base, from the library's allocator:
  // the dense grids allocate too, and each keeps out of the other's way.
  reserve(bytes) {
    if (bytes > this.bytes) {
      // Twice the room a call last needed, or what this one needs alone.
      let size = Math.max(bytes, 2 * this.bytes);
      let at = this.exports.kvjs_scratch(size);
      if (at === 0 && size > bytes) {
        size = bytes;
        at = this.exports.kvjs_scratch(size);
      }
      if (at === 0) {
        this.bytes = 0;
        throw new RangeError(`no memory for ${bytes} bytes of arguments and results`);
      }
      this.base = at;
      this.bytes = size;
    }
    this.views();
  }

  // The views over the memory, made again when it has grown.
  views() {
    if (this.u8?.buffer !== this.memory.buffer) {
      this.f64 = new Float64Array(this.memory.buffer);
      this.u8 = new Uint8Array(this.memory.buffer);
    }
  }

  string(address) {
    if (address === 0) {
      return null;
    }
    this.views();
    const end = this.u8.indexOf(0, address);
    return decoder.decode(this.u8.subarray(address, end));
  }

  refusal() {
    return new RangeError(this.string(this.exports.kvjs_message()));
  }

  // One property at T (a number: one value; an array or typed array: a
  // Float64Array, into `out` when given), z = [z_N2, z_O2].
  evaluate(property, T, z, count, basis, out) {
    const [z1, z2] = composition(z);
    if (!Number.isSafeInteger(count)) {
      throw new TypeError(`count: an integer expected, got ${count}`);
    }
    const evaluate = this.exports.kvjs_evaluate;
    if (typeof T === "number") {
      if (out !== undefined) {
        throw new TypeError("out: only for an array of temperatures");
      }
      const cell = this.base / 8;
      this.f64[cell] = T;
      if (evaluate(property, count, basis, this.base, -1, z1, z2, this.base + 8) !== 0) {
        throw this.refusal();
      }
      return this.f64[cell + 1];
    }
    const n = arrayLength(T);
    if (out !== undefined && !(out instanceof Float64Array && out.length === n)) {
      throw new TypeError(`out: a Float64Array of length ${n} expected`);
    }
    // T, then the results, in this object's pages: T is read whole into
    // them before anything is written, so an `out` that shares T's buffer
    // (out = buffer.subarray(1), say) gets the values of T as it was.
    this.reserve(16 * n + 16);
    const at = this.base;
    const results = at + 8 * n;
    copyTemperatures(this.f64, at / 8, T);
    if (evaluate(property, count, basis, at, n, z1, z2, results) !== 0) {
      throw this.refusal();
    }
    const values = this.f64.subarray(results / 8, results / 8 + n);
    if (out === undefined) {
      return values.slice();
    }
    out.set(values);
    return out;
  }

  outside() {
    return this.exports.kvjs_report_outside();
  }

  firstOutside() {
    return this.exports.kvjs_report_first_outside();
  }

  // The constant text of a property's range warning, read once.
  rangeText(property) {
    let text = this.texts[property];
    if (text === undefined) {
      text = this.texts[property] = this.string(this.exports.kvjs_range_text(property));
    }
    return text;
  }

  // { nitrogen: [low, high], oxygen: [low, high], phase } in K, or null.
  validity(property) {
    const bound = (which) => this.exports.kvjs_validity(property, which);
    if (bound(0) < 0) {
      return null;
    }
    return {
      nitrogen: [bound(0), bound(1)],
      oxygen: [bound(2), bound(3)],
      phase: this.string(this.exports.kvjs_validity_phase(property)),
    };
  }

  outsideRange(property, T, z, count) {
    const [z1, z2] = composition(z);
    if (typeof T !== "number" || !Number.isSafeInteger(count)) {
      throw new TypeError("outsideRange: a temperature and an integer count expected");
    }
    return this.exports.kvjs_outside_range(property, count, T, z1, z2) !== 0;
  }

  temperatures(text, maxRows) {
    if (typeof text !== "string") {
      throw new TypeError(`T: a text expected, got ${typeof text}`);
    }
    if (!Number.isSafeInteger(maxRows) || maxRows < 1) {
      throw new TypeError(`maxRows: a positive integer expected, got ${maxRows}`);
    }
    // Encoded into at most 3 bytes a UTF-16 unit; the library refuses a text
    // longer than it reads before it looks at it.
    this.reserve(3 * text.length + 8);
    const { written } = encoder.encodeInto(text, this.u8.subarray(this.base, this.base + 3 * text.length));
    const rows = this.exports.kvjs_temperatures(this.base, written, maxRows);
    if (rows < 0) {
      throw this.refusal();
    }
    return Float64Array.from({ length: rows }, (_, i) => this.exports.kvjs_temperature_at(i));
  }

  // A number's text as the library reads it, or a RangeError saying why
  // it is not one ("not a number").
  number(text) {
    if (typeof text !== "string") {
      throw new TypeError(`a text expected, got ${typeof text}`);
    }
    // The value's 8 bytes first, then the text.
    this.reserve(8 + 3 * text.length + 8);
    const { written } = encoder.encodeInto(text, this.u8.subarray(this.base + 8, this.base + 8 + 3 * text.length));
    if (this.exports.kvjs_number(this.base + 8, written, this.base) !== 0) {
      throw this.refusal();
    }
    this.views();
    return this.f64[this.base / 8];
  }

  // The longest text the library reads: a number, a temperature or a range.
  maxText() {
    return this.exports.kvjs_max_text();
  }

  // The verification data (its bytes or text) through the module: the
  // report, or an Error with the library's message for a malformed or
  // incomplete file.
  verify(data, name, grids) {
    const bytes = typeof data === "string" ? encoder.encode(data) : bytesOf(data);
    const label = encoder.encode(`${name}\0`);
    this.reserve(label.length + bytes.length + 8);
    this.u8.set(label, this.base);
    const textAt = this.base + label.length;
    this.u8.set(bytes, textAt);
    const status = this.exports.kvjs_verify(this.base, textAt, bytes.length, grids ? 1 : 0);
    this.views();
    if (status === 2) {
      throw new Error(this.string(this.exports.kvjs_message()));
    }
    const figure = this.exports.kvjs_verification_figure;
    const grid = (k) => ({ property: figure(10 + k), passed: figure(20 + k) });
    return {
      passed: status === 0,
      text: this.string(this.exports.kvjs_verification_text()),
      cases: figure(0),
      casesPassed: figure(1),
      casesFailed: figure(2),
      expectedCases: figure(3),
      grids: Array.from({ length: figure(4) }, (_, k) => grid(k)),
      gridsRun: figure(5),
      gridsPassed: figure(6),
    };
  }
}

function bytesOf(data) {
  if (data instanceof ArrayBuffer) {
    return new Uint8Array(data);
  }
  if (ArrayBuffer.isView(data)) {
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  throw new TypeError("the verification data: its text, an ArrayBuffer or a typed array expected");
}

// [z_N2, z_O2]: two numbers; what they may be is the library's to say.
function composition(z) {
  if (z === null || typeof z !== "object" || typeof z.length !== "number") {
    throw new TypeError("z: an array of two mole fractions [z_N2, z_O2] expected");
  }
  if (z.length !== 2) {
    throw new TypeError(`z: exactly two mole fractions [z_N2, z_O2] expected, got ${z.length}`);
  }
  for (const k of [0, 1]) {
    if (typeof z[k] !== "number") {
      throw new TypeError(`${k === 0 ? "z_N2" : "z_O2"}: a number expected, got ${typeof z[k]}`);
    }
  }
  return [z[0], z[1]];
}

function arrayLength(T) {
  if (T === null || typeof T !== "object" || typeof T.length !== "number") {
    throw new TypeError("T: a number, an array or a typed array of temperatures expected");
  }
  return T.length;
}

// T's elements as doubles at f64[cell..]: a typed array copied as it is
// (its values converted to double), an array's elements each a number.
function copyTemperatures(f64, cell, T) {
  if (ArrayBuffer.isView(T)) {
    if (T instanceof BigInt64Array || T instanceof BigUint64Array) {
      throw new TypeError("T: a typed array of numbers expected, not of BigInts");
    }
    f64.set(T, cell);
    return;
  }
  for (let i = 0; i < T.length; ++i) {
    const v = T[i];
    if (typeof v !== "number") {
      throw new TypeError(`T[${i}]: a number expected, got ${typeof v}`);
    }
    f64[cell + i] = v;
  }
}
