// The parts of the dense grids' digests: BLAKE2b against Python's
// hashlib.blake2b, SplitMix64 against its published first draws, and the
// grids' axes against the doubles the Python reader draws.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadBlake2b } from "kavendil/blake2b";
import { draws, gridAxes } from "kavendil/dense_grid";
import { bitsOf } from "kavendil/verification";

const Blake2b = await loadBlake2b();
const hex = (v) => bitsOf(v).toString(16).padStart(16, "0");

test("BLAKE2b gives hashlib.blake2b's digests", () => {
  // hashlib.blake2b(bytes((i * 7 + 3) & 255 for i in range(n)), digest_size=32)
  const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + 3) & 255);
  const expected = [
    [0, "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"],
    [1, "e88bd757ad5b9bedf372d8d3f0cf6c962a469db61a265f6418e1ffed86da29ec"],
    [127, "c9ae3859964b35f04c54b36d33cf299d7290ee621005d28e51598a943560aaaa"],
    [128, "f0501d06597880592bc49234eef100ec1ff349058d0e9d9b753504e24af86dd6"],
    [129, "a34a4e1e03c541dfbf3099c4b6c143c022ced65c28bd7e8a10e0a098461aecf0"],
    [255, "f2d64a40e9412a3414161ff6250075225418fd7c271c1123e162e1bca0de9f93"],
    [256, "d93ebb9c802f5630ab22516fd82b6c21bc8bd551d531349b715f046ed11ed871"],
    [1000, "d62b6c768ce1afc8367e0498ab2f8e3f7c178c35b1429f14c4604b545d200f52"],
    [1 << 20, "65c804268df52a2d78034f9a50113d0c5d9a5e592ea3735012ebc798f3271a6b"],
    [3 << 20, "7ec2be74d7e19a763ebd77ca98b8bb772b60a769d2aad8ccb8b478d16ba81783"],
  ];
  for (const [n, digest] of expected) {
    const data = pattern(n);
    assert.equal(new Blake2b(32).update(data).hexDigest(), digest, `${n} bytes at once`);
    // The same bytes in pieces that split blocks anywhere, as typed arrays
    // of any offset.
    const pieces = new Blake2b(32);
    for (let at = 0, step = 1; at < n; at += step, step = (step * 5 + 3) % 1500) {
      pieces.update(data.subarray(at, at + step));
    }
    assert.equal(pieces.hexDigest(), digest, `${n} bytes in pieces`);
  }
  // hashlib.blake2b(b"abc").hexdigest(), the full 64 bytes.
  assert.equal(
    new Blake2b(64).update(new TextEncoder().encode("abc")).hexDigest(),
    "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1" +
      "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923",
  );
});

test("SplitMix64 draws the published sequence", () => {
  const stream = draws(0);
  assert.equal(stream.next().value, 0xe220a8397b1dcdafn);
  assert.equal(stream.next().value, 0x6e789e6aa1b965f4n);
});

test("the grids' axes are the doubles the Python reader draws", () => {
  const mass = gridAxes("XT48IF_PUAVMOLW");
  assert.equal(mass.outer.length, 8192);
  assert.deepEqual(
    [0, 1, 2, 4095, 4096, 4097, 8191].map((i) => hex(mass.inner[i])),
    ["0000000000000000", "3ff0000000000000", "3fd8c0cec328e270", "3f8f7d929e863ec0", "41d95ce2d88e4765",
      "bb76cec805896d62", "c0b0b2a789495eaf"],
  );
  const cp = gridAxes("XT48IF_PUGHCAPM");
  assert.equal(cp.inner.length, 131072);
  assert.deepEqual(
    [0, 1, 65536, 131071].map((i) => hex(cp.inner[i])),
    ["40999a52eee9da40", "40999a07cb4e44b2", "4081b5aa918db09a", "40a11a06c5f921e2"],
  );
  assert.equal(cp.outer.length, 512);
  assert.deepEqual(
    [4, 300, 511].map((i) => cp.outer[i].map(hex)),
    [
      ["3fe2eb06bbc392ea", "3fda29f28878da2c"],
      ["3fe6f7c954faaac4", "3fec61db46407be1"],
      ["3fde30168dd579b0", "3fe081364663f667"],
    ],
  );
  assert.throws(() => gridAxes("XT48IF_PUGENTHM"), /has no dense grid/);
});
