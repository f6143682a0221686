/* BLAKE2b (RFC 7693) without a key: the digest of the dense grids and of the
 * verification data's bytes, as Python's hashlib.blake2b computes it.
 * Portable C: 64-bit rotations, the twelve rounds unrolled so that the
 * message schedule becomes constant offsets. */
#include "kavendil_host.h"

#include <string.h>

/* Used twice: kvh_blake2b_init seeds the chaining words from it, and compress fills the second
   half of the working state with it. */
static const uint64_t blake2b_iv[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

/* n must lie in 1 to 63, as G's 32, 24, 16 and 63 do: 0 would shift left by 64, which C leaves
   undefined. */
static uint64_t rotate_right(uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

/* Assembled byte by byte, so p needs no alignment and the host's byte order does not matter: bytes
   01 02 followed by six zeros give 0x0201. */
static uint64_t load_le64(const unsigned char *p) {
  /* Each byte is widened before its shift; unwidened it would be an int, too narrow for the shifts
     from 32 up. */
  return (uint64_t)p[0] | (uint64_t)p[1] << 8 | (uint64_t)p[2] << 16 | (uint64_t)p[3] << 24 |
         (uint64_t)p[4] << 32 | (uint64_t)p[5] << 40 | (uint64_t)p[6] << 48 | (uint64_t)p[7] << 56;
}

/* The G function on four words of the working state. */
#define G(a, b, c, d, x, y)                                                                        \
  do {                                                                                             \
    a = a + b + (x);                                                                               \
    d = rotate_right(d ^ a, 32);                                                                   \
    c = c + d;                                                                                     \
    b = rotate_right(b ^ c, 24);                                                                   \
    a = a + b + (y);                                                                               \
    d = rotate_right(d ^ a, 16);                                                                   \
    c = c + d;                                                                                     \
    b = rotate_right(b ^ c, 63);                                                                   \
  } while (0)

/* One round, with its message schedule (RFC 7693, table SIGMA). */
#define ROUND(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15)                \
  do {                                                                                             \
    G(v0, v4, v8, v12, m[s0], m[s1]);                                                              \
    G(v1, v5, v9, v13, m[s2], m[s3]);                                                              \
    G(v2, v6, v10, v14, m[s4], m[s5]);                                                             \
    G(v3, v7, v11, v15, m[s6], m[s7]);                                                             \
    G(v0, v5, v10, v15, m[s8], m[s9]);                                                             \
    G(v1, v6, v11, v12, m[s10], m[s11]);                                                           \
    G(v2, v7, v8, v13, m[s12], m[s13]);                                                            \
    G(v3, v4, v9, v14, m[s14], m[s15]);                                                            \
  } while (0)

/* Mixes one 128-byte block into h. The counter must already include this block's message bytes, so
   callers run count_bytes first; last is nonzero only from kvh_blake2b_final. */
static void compress(kvh_blake2b *state, const unsigned char *block, int last) {
  uint64_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = load_le64(block + 8 * i);
  }
  uint64_t v0 = state->h[0], v1 = state->h[1], v2 = state->h[2], v3 = state->h[3];
  uint64_t v4 = state->h[4], v5 = state->h[5], v6 = state->h[6], v7 = state->h[7];
  uint64_t v8 = blake2b_iv[0], v9 = blake2b_iv[1], v10 = blake2b_iv[2], v11 = blake2b_iv[3];
  uint64_t v12 = blake2b_iv[4] ^ state->counter[0], v13 = blake2b_iv[5] ^ state->counter[1];
  /* Inverting this word sets the final block apart from the same bytes in mid-message. */
  uint64_t v14 = last ? ~blake2b_iv[6] : blake2b_iv[6], v15 = blake2b_iv[7];
  ROUND(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  ROUND(14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3);
  ROUND(11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4);
  ROUND(7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8);
  ROUND(9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13);
  ROUND(2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9);
  ROUND(12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11);
  ROUND(13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10);
  ROUND(6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5);
  ROUND(10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0);
  /* Rounds 11 and 12 reuse the schedules of rounds 1 and 2, since there are only ten. */
  ROUND(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  ROUND(14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3);
  /* Both halves of the working state are folded into the old h, which chains each block to those
     before it. */
  state->h[0] ^= v0 ^ v8;
  state->h[1] ^= v1 ^ v9;
  state->h[2] ^= v2 ^ v10;
  state->h[3] ^= v3 ^ v11;
  state->h[4] ^= v4 ^ v12;
  state->h[5] ^= v5 ^ v13;
  state->h[6] ^= v6 ^ v14;
  state->h[7] ^= v7 ^ v15;
}

/* Adds to a 128-bit count held in two words. An unsigned sum that wraps is smaller than its
   addend: 2^64 - 64 plus 128 leaves 64, below 128, so the high word takes the carry. */
static void count_bytes(kvh_blake2b *state, size_t n) {
  state->counter[0] += n;
  if (state->counter[0] < n) {
    ++state->counter[1];
  }
}

/* digest_bytes must be 1 to 64, as h holds 64 bytes; it is not checked here. It also enters h[0],
   32 giving 0x01010020, so a shorter digest is not a prefix of a longer one. */
void kvh_blake2b_init(kvh_blake2b *state, size_t digest_bytes) {
  memset(state, 0, sizeof *state);
  memcpy(state->h, blake2b_iv, sizeof state->h);
  state->digest_bytes = digest_bytes;
  /* Parameter block: digest length, no key, fanout 1, depth 1. */
  state->h[0] ^= 0x01010000ULL ^ (uint64_t)digest_bytes;
}

void kvh_blake2b_update(kvh_blake2b *state, const void *data, size_t size) {
  const unsigned char *in = data;
  if (size == 0) {
    return;
  }
  /* The last block is compressed by kvh_blake2b_final, with its flag: a
   * full buffer is compressed only once more bytes follow. */
  if (state->used > 0) {
    /* Fill the block up to 128 at most: with 100 bytes held and 50 arriving, 28 are taken and 22
       remain for the code below. */
    const size_t take = size < 128 - state->used ? size : 128 - state->used;
    memcpy(state->block + state->used, in, take);
    state->used += take;
    in += take;
    size -= take;
    /* The buffer may be exactly full here and stays so, since this may be the message's end. */
    if (size == 0) {
      return;
    }
    count_bytes(state, 128);
    compress(state, state->block, 0);
    state->used = 0;
  }
  /* Strictly greater, so 1 to 128 bytes always remain: 256 bytes on an empty buffer compress one
     block here and keep the other. */
  while (size > 128) {
    count_bytes(state, 128);
    compress(state, in, 0);
    in += 128;
    size -= 128;
  }
  memcpy(state->block, in, size);
  state->used = size;
}

/* Writes digest_bytes bytes to digest. The state is spent afterwards and needs kvh_blake2b_init
   before another message. */
void kvh_blake2b_final(kvh_blake2b *state, unsigned char *digest) {
  /* Only message bytes count, not the padding; an empty message compresses one zero block with a
     count of 0. */
  count_bytes(state, state->used);
  /* Zeroing also clears what an earlier, longer fill left behind the used bytes. */
  memset(state->block + state->used, 0, 128 - state->used);
  compress(state, state->block, 1);
  for (size_t i = 0; i < state->digest_bytes; ++i) {
    /* Words go out low byte first on any host: byte 9 is bits 8 to 15 of h[1]. */
    digest[i] = (unsigned char)(state->h[i / 8] >> (8 * (i % 8)));
  }
}
