#include "display.hpp"

#include <gmp.h>

#include <cstring>
#include <memory>

namespace ardeck::detail {

namespace {

constexpr Word kChunk = 10000000000000000000ull;  // 10^19, the most decimal digits a word holds whole
constexpr int kChunkDigits = 19;

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of w (1 for 0).
int digitCount(Word w) {
  int n = 1;
  for (Word p = 10; n < 20 && w >= p; p *= 10) ++n;
  return n;
}

// The digits of w into [end - width, end), zero-padded; w < 10^width.
void putDigits(char* end, Word w, int width) {
  char* p = end;
  for (; width >= 2; width -= 2) {
    std::memcpy(p -= 2, kPairs + 2 * (w % 100), 2);
    w /= 100;
  }
  if (width == 1) *--p = static_cast<char>('0' + w);
}

// ({hi, lo} div 10^19, {hi, lo} mod 10^19) for hi < 10^19, so that the
// quotient is one word.
Word divChunk(Word hi, Word lo, Word& rem) {
#if defined(__x86_64__)
  Word q;
  __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), "r"(kChunk));
  return q;
#else
  unsigned __int128 v = (static_cast<unsigned __int128>(hi) << 64) | lo;
  rem = static_cast<Word>(v % kChunk);
  return static_cast<Word>(v / kChunk);
#endif
}

// A two-word value as at most three chunks of 19 digits (the top one
// unpadded), each found by one hardware division, and written in place.
void appendTwoWords(std::string& out, Word lo, Word hi) {
  Word qh = hi / kChunk, low, mid;
  Word ql = divChunk(hi % kChunk, lo, low);
  Word top;
  int chunks;
  if (qh == 0 && ql < kChunk) {
    top = ql;
    chunks = 1;
  } else {
    top = divChunk(qh, ql, mid);
    chunks = 2;
  }
  int topDigits = digitCount(top);
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(topDigits + chunks * kChunkDigits));
  char* end = out.data() + out.size();
  putDigits(end, low, kChunkDigits);
  if (chunks == 2) putDigits(end - kChunkDigits, mid, kChunkDigits);
  putDigits(end - chunks * kChunkDigits, top, topDigits);
}

// A magnitude of at most kChunkedWords words (top word non-zero) by repeated
// division of a copy by 10^19, one hardware division per word and chunk;
// below GMP's conversion at these sizes, where its set-up dominates.
constexpr std::size_t kChunkedWords = 16;
void appendChunked(std::string& out, const Word* m, std::size_t n) {
  Word q[kChunkedWords];
  std::memcpy(q, m, n * sizeof(Word));
  // 63.1 bits to a chunk: at most n * 64 / 63 + 1 of them.
  Word chunks[kChunkedWords * 64 / 63 + 1];
  int count = 0;
  while (n > 0) {
    Word rem = 0;
    for (std::size_t i = n; i-- > 0;) q[i] = divChunk(rem, q[i], rem);
    chunks[count++] = rem;
    if (q[n - 1] == 0) --n;
  }
  int topDigits = digitCount(chunks[count - 1]);
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(topDigits + (count - 1) * kChunkDigits));
  char* end = out.data() + out.size();
  for (int i = 0; i < count - 1; ++i, end -= kChunkDigits) putDigits(end, chunks[i], kChunkDigits);
  putDigits(end, chunks[count - 1], topDigits);
}

}  // namespace

void appendDecimal(std::string& out, Word w) {
  char buf[20];
  char* e = buf + sizeof buf;
  char* p = e;
  do {
    *--p = static_cast<char>('0' + w % 10);
    w /= 10;
  } while (w != 0);
  out.append(p, e);
}

void appendDecimal(std::string& out, const WordArray& m, bool negative) {
  std::size_t n = m.size();
  while (n > 0 && m[n - 1] == 0) --n;
  if (n == 0) {
    out += '0';
    return;
  }
  if (negative) out += '-';
  if (n == 1) return appendDecimal(out, m[0]);
  if (n == 2) return appendTwoWords(out, m[0], m[1]);
  if (n <= kChunkedWords) return appendChunked(out, m.data(), n);
  // GMP's conversion destroys its operand, so it works on a copy; its
  // digits (as values, possibly behind leading zeros) land in the string
  // itself, which is then turned into text in place.
  constexpr std::size_t kStackWords = 64;
  mp_limb_t stack[kStackWords];
  std::unique_ptr<mp_limb_t[]> heap;
  mp_limb_t* copy = stack;
  if (n > kStackWords) {
    heap.reset(new mp_limb_t[n]);
    copy = heap.get();
  }
  std::memcpy(copy, m.data(), n * sizeof(mp_limb_t));
  // Room for the largest value of n words (19.2659... digits a word) and the
  // one spare character that the conversion asks for.
  std::size_t room = n * 19266 / 1000 + 2;
  std::size_t at = out.size();
  out.resize(at + room);
  auto* digits = reinterpret_cast<unsigned char*>(out.data() + at);
  std::size_t len = mpn_get_str(digits, 10, copy, static_cast<mp_size_t>(n));
  std::size_t lead = 0;
  while (lead + 1 < len && digits[lead] == 0) ++lead;
  len -= lead;
  if (lead != 0) std::memmove(digits, digits + lead, len);
  // Digit values are below 10, so eight of them take '0' at once without a
  // carry from one byte into the next.
  std::size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    Word eight;
    std::memcpy(&eight, digits + i, 8);
    eight += 0x3030303030303030ull;
    std::memcpy(digits + i, &eight, 8);
  }
  for (; i < len; ++i) digits[i] = static_cast<unsigned char>(digits[i] + '0');
  out.resize(at + len);
}

}  // namespace ardeck::detail
