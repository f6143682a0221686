// BLAKE2b (RFC 7693) with no key and a digest of 1 to 64 bytes, as Python's
// hashlib.blake2b(digest_size=n): the hash of the dense grids' results. The
// compression function runs in WebAssembly (blake2b.wat, built beside this
// file as blake2b.wasm): in JavaScript, without 64-bit integers, it managed
// 20 MB/s, too slow for the grids' 1.5 GB.
//
//   const Blake2b = await loadBlake2b();
//   new Blake2b(32).update(bytes).hexDigest();

const IV = [
  0x6a09e667f3bcc908n, 0xbb67ae8584caa73bn, 0x3c6ef372fe94f82bn, 0xa54ff53a5f1d36f1n,
  0x510e527fade682d1n, 0x9b05688c2b3e6c1fn, 0x1f83d9abfb41bd6bn, 0x5be0cd19137e2179n,
];
const BLOCK = 128;
// Where blake2b.wat takes its input, and how much of it a call takes.
const INPUT = 1024;
const CHUNK = 1 << 20;

const defaultWasm = new URL("./blake2b.wasm", import.meta.url);

async function wasmModule(source = defaultWasm) {
  if (source instanceof WebAssembly.Module) {
    return source;
  }
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) {
    return WebAssembly.compile(source);
  }
  const url = source instanceof URL ? source : new URL(source, import.meta.url);
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return WebAssembly.compile(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`cannot load ${url}: HTTP ${response.status}`);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

// The class Blake2b over blake2b.wasm (by default the one beside this file).
export async function loadBlake2b(source) {
  const module = await wasmModule(source);
  return class Blake2b {
    constructor(digestBytes = 32) {
      if (!Number.isInteger(digestBytes) || digestBytes < 1 || digestBytes > 64) {
        throw new RangeError(`digestBytes = ${digestBytes}: 1 to 64 expected`);
      }
      this.digestBytes = digestBytes;
      // An instance of its own: the chain value and the count live in its
      // memory.
      this.wasm = new WebAssembly.Instance(module, {}).exports;
      this.wasm.memory.grow(Math.ceil((INPUT + CHUNK) / 65536));
      const memory = this.wasm.memory.buffer;
      const h = new DataView(memory);
      IV.forEach((word, i) => h.setBigUint64(8 * i, word, true));
      h.setBigUint64(0, IV[0] ^ 0x01010000n ^ BigInt(digestBytes), true);
      h.setBigUint64(64, 0n, true);
      this.bytes = new Uint8Array(memory);
      // The input not yet hashed: at most one block, kept back until more
      // follows, since the last block is compressed differently.
      this.filled = 0;
    }

    // Adds bytes (a Uint8Array, or any typed array as its bytes in memory).
    update(data) {
      let input = data instanceof Uint8Array ? data : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
      while (input.length > 0) {
        // Fill the pending block and the chunk after it, then compress all
        // but the last block.
        const take = Math.min(input.length, CHUNK - this.filled);
        this.bytes.set(input.subarray(0, take), INPUT + this.filled);
        this.filled += take;
        input = input.subarray(take);
        const whole = Math.floor((this.filled - 1) / BLOCK);
        if (whole > 0) {
          this.wasm.blocks(INPUT, whole);
          this.bytes.copyWithin(INPUT, INPUT + whole * BLOCK, INPUT + this.filled);
          this.filled -= whole * BLOCK;
        }
      }
      return this;
    }

    // The digest's bytes; the hash takes no more input after this.
    digest() {
      this.bytes.fill(0, INPUT + this.filled, INPUT + BLOCK);
      this.wasm.last(INPUT, this.filled);
      return this.bytes.slice(0, this.digestBytes);
    }

    hexDigest() {
      return Array.from(this.digest(), (b) => b.toString(16).padStart(2, "0")).join("");
    }
  };
}
