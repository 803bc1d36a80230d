#include "tolmer/closure_decoder.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "lumo/unicode.hpp"
#include "lumo/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolmer {

namespace detail {

std::vector<Word> rawHeapWords(const rt::ByteArray& heapRep) {
  std::vector<Word> words(heapRep.size() / 8);
  if (!words.empty()) std::memcpy(words.data(), heapRep.data(), 8 * words.size());
  return words;
}

void expected(const std::string& message) { throw lumo::UserError(message); }
void expectedCount(const char* message, std::size_t count) {
  throw lumo::UserError(std::string(message) + std::to_string(count));
}

void heapErrorCall(const std::string& message, int line, int startColumn, int endColumn) {
  throw lumo::ErrorCall(message, lumo::CallSite{"error", "tolmer-1.0.0-zi45", "OLVEX.Exts.Heap", "OLVEX/Exts/Heap",
                                                line, startColumn, line, endColumn});
}

std::vector<Word> paddedCopy(const std::vector<Word>& words, std::size_t minBytes) {
  std::vector<Word> buffer(words);
  if (buffer.size() * 8 < minBytes) buffer.resize((minBytes + 7) / 8, 0);
  return buffer;
}

}  // namespace detail

namespace {

constexpr lumo::utf8::Malformed kDescriptionPolicy = lumo::utf8::Malformed::Replace;

// The text with every malformed UTF-8 sequence (each maximal ill-formed
// subsequence: an overlong form, an encoded surrogate, a cut-off sequence, a
// stray byte) replaced by U+FFFD, so the name parts are always text.
std::string sanitizeUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    const lumo::utf8::Decoded d = lumo::utf8::decodeOne(in, kDescriptionPolicy);
    lumo::utf8::append(out, d.codePoint);
    in.remove_prefix(d.length);
  }
  return out;
}

// Whether the first character of `s` (UTF-8) is an upper-case or title-case
// letter, by the Unicode character database.
bool startsUpper(std::string_view s) {
  if (s.empty()) return false;
  return lumo::isUpper(lumo::utf8::decodeOne(s, kDescriptionPolicy).codePoint);
}

}  // namespace

std::pair<std::vector<std::string>, std::string> parseModOcc(std::vector<std::string> acc, const std::string& str) {
  std::string rest = str;
  for (;;) {
    if (rest.empty()) return {std::move(acc), ""};
    if (!startsUpper(rest)) return {std::move(acc), rest};
    auto dot = rest.find('.');
    if (dot == std::string::npos) return {std::move(acc), rest};
    acc.insert(acc.begin(), rest.substr(0, dot));
    rest = rest.substr(dot + 1);
  }
}

namespace {

// Where a description splits: the package is [0, colon), the module
// [colon + 1, moduleEnd) and the name [nameAt, end); moduleEnd is 0 when
// the whole text is the name.
struct Split {
  std::size_t colon = 0, moduleEnd = 0, nameAt = 0, end = 0;
};

// The three parts of a description split at `sp`, into `parts`, each of up
// to 15 bytes copied into a slot of its own.
void setParts(detail::ConNameParts& parts, const char* text, const Split& sp) {
  using Part = detail::ConNameParts::Part;
  parts.text = text;
  auto part = [](std::size_t at, std::size_t size) {
    return Part{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(size)};
  };
  if (sp.moduleEnd == 0) {
    parts.pkg = parts.modl = Part{0, 0};
    parts.name = part(0, sp.end);
  } else {
    parts.pkg = part(0, sp.colon);
    parts.modl = part(sp.colon + 1, sp.moduleEnd - sp.colon - 1);
    parts.name = part(sp.nameAt, sp.end - sp.nameAt);
  }
  std::memset(parts.padded, 0, sizeof parts.padded);
  std::uint32_t slot = 0;
  for (Part* q : {&parts.pkg, &parts.modl, &parts.name}) {
    if (q->size <= 15) {
      std::memcpy(parts.padded + slot, text + q->at, q->size);
      q->at = slot;
    }
    slot += 16;
  }
}

detail::ConNameParts partsOf(const char* text, const Split& sp) {
  detail::ConNameParts parts;
  setParts(parts, text, sp);
  return parts;
}

ConNames namesOf(const detail::ConNameParts& parts) {
  return ConNames{parts.make(parts.pkg), parts.make(parts.modl), parts.make(parts.name)};
}

// The split of a description of n bytes whose first ":" is at `colon` (n
// when it has none), with `upperAt(i)` telling whether the text from byte i
// starts with an upper-case letter and `dotFrom(i)` giving the first "." at
// or after byte i (n when there is none).  The module is every leading
// upper-case component that a "." ends (text up to the last such "."); the
// rest is the name, as parseModOcc splits it, without the list.
template <class UpperAt, class DotFrom>
Split splitAt(std::size_t n, std::size_t colon, UpperAt upperAt, DotFrom dotFrom) {
  std::size_t pos = colon + 1, moduleEnd = 0;
  while (pos < n && upperAt(pos)) {
    std::size_t dot = dotFrom(pos + 1);
    if (dot >= n) break;
    moduleEnd = dot;
    pos = dot + 1;
  }
  if (colon == 0 || moduleEnd == 0 || pos >= n) return Split{0, 0, 0, n};
  return Split{colon, moduleEnd, pos, n};
}

template <class UpperAt>
Split splitDescription(std::string_view text, UpperAt upperAt) {
  const char* s = text.data();
  const std::size_t n = text.size();
  auto find = [&](char ch, std::size_t from) {
    const void* hit = from < n ? std::memchr(s + from, ch, n - from) : nullptr;
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : n;
  };
  return splitAt(n, find(':', 0), upperAt, [&](std::size_t from) { return find('.', from); });
}

Split splitUnicode(std::string_view text) {
  return splitDescription(text, [&](std::size_t i) { return startsUpper(text.substr(i)); });
}

}  // namespace

ConNames parseConDescription(std::string_view text) { return namesOf(partsOf(text.data(), splitUnicode(text))); }

namespace {

// The bytes that end a scan of an ASCII description: its NUL and every byte
// that is not ASCII end them all; ":" ends the package, "." a module
// component.
constexpr unsigned char kEndsPackage = 1, kEndsComponent = 2, kEndsText = 4;
constexpr auto kScanStops = [] {
  std::array<unsigned char, 256> t{};
  for (std::size_t c = 0x80; c < 256; ++c) t[c] = kEndsPackage | kEndsComponent | kEndsText;
  t[0] = kEndsPackage | kEndsComponent | kEndsText;
  t[':'] = kEndsPackage;
  t['.'] = kEndsComponent;
  return t;
}();

// The split of a NUL-terminated description as splitDescription makes it,
// in one pass over its bytes, or nothing when a byte is not ASCII.  The
// usual description is short: a pass of its own for the length, for the
// ASCII test and for each separator (memchr) costs more than the split.
std::optional<Split> splitAscii(const unsigned char* s) {
  auto scan = [s](std::size_t i, unsigned char stops) {
    while (!(kScanStops[s[i]] & stops)) ++i;
    return i;
  };
  auto ascii = [](unsigned char c) { return c < 0x80; };
  const std::size_t colon = scan(0, kEndsPackage);
  if (s[colon] != ':') return ascii(s[colon]) ? std::optional<Split>(Split{0, 0, 0, colon}) : std::nullopt;
  std::size_t pos = colon + 1, moduleEnd = 0, end = 0;
  while (s[pos] >= 'A' && s[pos] <= 'Z') {
    const std::size_t dot = scan(pos + 1, kEndsComponent);
    if (s[dot] != '.') {
      if (!ascii(s[dot])) return std::nullopt;
      end = dot;
      break;
    }
    moduleEnd = dot;
    pos = dot + 1;
  }
  if (end == 0) {
    end = scan(pos, kEndsText);
    if (!ascii(s[end])) return std::nullopt;
  }
  if (colon == 0 || moduleEnd == 0 || pos >= end) return Split{0, 0, 0, end};
  return Split{colon, moduleEnd, pos, end};
}

}  // namespace

#if defined(__SSE2__)
namespace {

// The split of an ASCII description of n bytes from one bit per byte (bit i
// for byte i, none at or above n) for ":", for "." and for an upper-case
// letter.  The components start after the first ":" and after each "."
// behind it; the module is every component up to the first that does not
// start with a capital or that no "." ends (the last one), so all the
// starts are tested at once.
template <class Mask>
Split splitByMasks(unsigned n, Mask colons, Mask dots, Mask upper) {
  constexpr unsigned kBits = 8 * sizeof(Mask);
  if (colons == 0 || (colons & 1) != 0) return Split{0, 0, 0, n};
  const unsigned colon = static_cast<unsigned>(__builtin_ctzll(colons));
  if (colon + 1 >= n) return Split{0, 0, 0, n};
  const Mask ending = dots & (~Mask{1} << colon);
  // The last component starts after the last "." (a "." as the last byte
  // of a full mask starts it at n, beyond the mask: hence not by a shift).
  const unsigned last = ending != 0 ? 64 - static_cast<unsigned>(__builtin_clzll(ending)) : colon + 1;
  const Mask starts = static_cast<Mask>(ending << 1) | static_cast<Mask>(Mask{1} << (colon + 1));
  const Mask notUpper = starts & static_cast<Mask>(~upper);
  unsigned stop = notUpper != 0 ? static_cast<unsigned>(__builtin_ctzll(notUpper)) : kBits;
  if (last < stop) stop = last;
  if (stop == colon + 1 || stop >= n) return Split{0, 0, 0, n};
  return Split{colon, stop - 1, stop, n};
}

unsigned bitsOf(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
// Bytes 'A' to 'Z': shifted so that they alone fall below -102 as signed.
__m128i capitals(__m128i v) {
  return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x80 - 'A')), _mm_set1_epi8(static_cast<char>(0x80 + 26)));
}

// The parts of an ASCII description of n bytes (8 to 32) into `parts`, or
// false when a byte is not ASCII, from two 16-byte loads: `first` from its
// start and `last` from byte `lastAt`, which together cover the text.  One
// bit per byte for ":", "." and a capital; the bits of the components' ends
// (the ":" and the dots behind it), shifted by one, are their starts, so
// the first start without a capital is found at once.  Bits at or above n
// (bytes past the text, or a load's zero upper half) are cut where they
// could count.  The two loads also make the text's padded copy, whose bytes
// past the text no part keeps.
[[gnu::always_inline]] inline bool describeBlocks(const char* s, unsigned n, __m128i first, __m128i last,
                                                  unsigned lastAt, detail::ConNameParts& parts) {
  auto mask = [lastAt](__m128i a, __m128i b) { return std::uint64_t{bitsOf(a) | bitsOf(b) << lastAt}; };
  const std::uint64_t inText = (std::uint64_t{1} << n) - 1;
  if ((mask(first, last) & inText) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_store_si128(reinterpret_cast<__m128i*>(parts.padded + 16), zero);
  _mm_store_si128(reinterpret_cast<__m128i*>(parts.padded + 32), zero);
  _mm_store_si128(reinterpret_cast<__m128i*>(parts.padded), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(parts.padded + lastAt), last);
  parts.text = s;
  const __m128i colonByte = _mm_set1_epi8(':'), dotByte = _mm_set1_epi8('.');
  const std::uint64_t colons = mask(_mm_cmpeq_epi8(first, colonByte), _mm_cmpeq_epi8(last, colonByte));
  // n when there is no ":"; the package and the rest must not be empty.
  const unsigned colon = static_cast<unsigned>(__builtin_ctzll(colons | std::uint64_t{1} << n));
  using Part = detail::ConNameParts::Part;
  if (colon - 1 < n - 2) {
    const std::uint64_t dots = mask(_mm_cmpeq_epi8(first, dotByte), _mm_cmpeq_epi8(last, dotByte)) & inText;
    const std::uint64_t upper = mask(capitals(first), capitals(last));
    const std::uint64_t ends = (dots & ~std::uint64_t{0} << colon) | std::uint64_t{1} << colon;
    // The last component, which no "." ends, stops the module too.
    const unsigned lastStart = 64 - static_cast<unsigned>(__builtin_clzll(ends));
    const unsigned stop =
        static_cast<unsigned>(__builtin_ctzll(((ends << 1) & ~upper) | std::uint64_t{1} << lastStart));
    // At least one component in the module, and a name after it.
    if (stop - colon - 2 < n - colon - 2) {
      parts.pkg = Part{0, colon};
      parts.modl = Part{colon + 1, stop - colon - 2};
      parts.name = Part{stop, n - stop};
      return true;
    }
  }
  parts.pkg = parts.modl = Part{0, 0};
  parts.name = Part{0, n};
  return true;
}

// describeBlocks of a description of 8 to 32 bytes from two loads that lie
// inside the text: its first and its last 16 bytes (8 bytes each when it is
// shorter than 16; the upper half of such a load is zero).
[[gnu::always_inline]] inline bool describeShort(const char* s, unsigned n, detail::ConNameParts& parts) {
  const bool wide = n >= 16;
  const unsigned lastAt = wide ? n - 16 : n - 8;
  const __m128i first = wide ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))
                             : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  const __m128i last = wide ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + lastAt))
                            : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + lastAt));
  return describeBlocks(s, n, first, last, lastAt, parts);
}

// The same for 33 to 64 bytes, in 16-byte blocks, the last one ending at
// the text's end (overlapping the one before).
std::optional<Split> splitLong(const char* s, unsigned n) {
  std::uint64_t colons = 0, dots = 0, upper = 0;
  unsigned high = 0;
  auto add = [&](unsigned at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
    high |= bitsOf(v);
    colons |= std::uint64_t{bitsOf(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')))} << at;
    dots |= std::uint64_t{bitsOf(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))} << at;
    upper |= std::uint64_t{bitsOf(capitals(v))} << at;
  };
  unsigned at = 0;
  for (; at + 16 <= n; at += 16) add(at);
  if (at < n) add(n - 16);
  if (high != 0) return std::nullopt;
  return splitByMasks<std::uint64_t>(n, colons, dots, upper);
}

}  // namespace
#endif

namespace {
// The split of an ASCII description of `length` bytes other than the short
// ones, or nothing when a byte is not ASCII: one of up to 64 bytes by its
// byte masks, any other by the byte scan.
std::optional<Split> splitAsciiOf(const char* p, std::size_t length) {
#if defined(__SSE2__)
  if (length > 32 && length <= 64) return splitLong(p, static_cast<unsigned>(length));
#endif
  return splitAscii(reinterpret_cast<const unsigned char*>(p));
}
}  // namespace

// A load that stays inside one page of the text can read past its end
// without fault; AddressSanitizer reports such a read all the same, so
// there the text is measured first.
#if defined(__SANITIZE_ADDRESS__)
#define TOLMER_READS_PAST_TEXT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLMER_READS_PAST_TEXT 0
#endif
#endif
#ifndef TOLMER_READS_PAST_TEXT
#define TOLMER_READS_PAST_TEXT 1
#endif

namespace {
constexpr std::uintptr_t kPageBytes = 4096;

// Where a description that is not UTF-8 is repaired, for one call: made
// only then, so that the usual call neither builds nor frees a string.
// A flag alone is set up and tested for the usual call (an optional string
// would be cleared whole).
class Scratch {
 public:
  Scratch() noexcept {}
  ~Scratch() {
    if (made_) text_.~basic_string();
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  // Made once per call: only a description that is not UTF-8 is repaired.
  const std::string& emplace(std::string text) {
    ::new (static_cast<void*>(&text_)) std::string(std::move(text));
    made_ = true;
    return text_;
  }

 private:
  union {
    std::string text_;
  };
  bool made_ = false;
};

// A description that is not ASCII: repaired into `scratch` first when it is
// not UTF-8, split by the Unicode letter classes.  Apart, so that the usual
// road stays small.
[[gnu::noinline]] void describeUnicode(std::string_view text, Scratch& scratch, detail::ConNameParts& parts) {
  if (!lumo::utf8::isValid(text)) text = scratch.emplace(sanitizeUtf8(text));
  setParts(parts, text.data(), splitUnicode(text));
}

// A description that the short road does not take: split by the byte
// masks or the byte scan, or by the Unicode road.  Apart, so that the usual
// road stays small where it is inlined.
[[gnu::noinline]] void describeOther(const char* p, std::size_t length, Scratch& scratch,
                                     detail::ConNameParts& parts) {
  if (std::optional<Split> sp = splitAsciiOf(p, length)) {
    setParts(parts, p, *sp);
    return;
  }
  describeUnicode(std::string_view(p, length), scratch, parts);
}

// The package, module and name of the constructor whose table is at
// `infoTable`, as parts of its description (or of `scratch`), into `parts`
// (a fresh one, built where the caller keeps it).
[[gnu::always_inline]] inline void describeConstructor(const void* infoTable, Scratch& scratch,
                                                       detail::ConNameParts& parts) {
  const auto* a = static_cast<const std::byte*>(infoTable);
  std::int32_t d;
  std::memcpy(&d, a - 8, 4);
  const char* p = reinterpret_cast<const char*>(a + 16 + d);
#if defined(__SSE2__) && TOLMER_READS_PAST_TEXT
  // The text's first 32 bytes give its length and its split at once when
  // its NUL is among them: read only when they lie in the text's page, so
  // that no load reaches a page the text does not touch.
  if ((reinterpret_cast<std::uintptr_t>(p) & (kPageBytes - 1)) <= kPageBytes - 32) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i zero = _mm_setzero_si128();
    const std::uint64_t nuls = bitsOf(_mm_cmpeq_epi8(first, zero)) | bitsOf(_mm_cmpeq_epi8(second, zero)) << 16;
    // 32 when the NUL lies further on.
    const unsigned n = static_cast<unsigned>(__builtin_ctzll(nuls | std::uint64_t{1} << 32));
    if (n - 8 < 24 && describeBlocks(p, n, first, second, 16, parts)) return;
  }
#endif
  const std::size_t length = std::strlen(p);
#if defined(__SSE2__)
  if (length - 8 <= 24 && describeShort(p, static_cast<unsigned>(length), parts)) return;
#endif
  describeOther(p, length, scratch, parts);
}
}  // namespace

ConNames dataConNames(const void* infoTable) {
  Scratch scratch;
  detail::ConNameParts parts;
  describeConstructor(infoTable, scratch, parts);
  return namesOf(parts);
}

namespace {
// Boxes the runtime's references one after the other.
struct BoxReader {
  using value_type = Box;
  using difference_type = std::ptrdiff_t;
  const rt::HeapRef* at;
  Box operator*() const noexcept { return Box{*at}; }
  BoxReader& operator++() noexcept {
    ++at;
    return *this;
  }
  BoxReader operator++(int) noexcept { return BoxReader{at++}; }
  bool operator==(const BoxReader&) const = default;
};

// The runtime's pointer array as the record's list of boxes, made in place.
// Its start and size are read once: the record's stores could alias the
// vector, so reading them through it again costs a load and a subtraction
// at every use.
struct BoxesOf {
  const rt::HeapRef* refs;
  std::size_t n;
  std::size_t size() const noexcept { return n; }
  operator SmallList<Box>() const { return SmallList<Box>(BoxReader{refs}, n); }  // NOLINT
};
}  // namespace

GenClosure<Box> getBoxedClosureData(const Box& b) {
  rt::Unpacked u = rt::unpackClosure(b.ref);
  std::uint32_t type;
  std::memcpy(&type, u.infoTable + 8, 4);
  if (type >= kClosureTypeCount) toClosureType(type);  // fails at once above 65
  const auto k = static_cast<ClosureType>(type);
  const std::byte* table = u.infoTable;
  // Threads and stacks decode only from a copy (a constructor is tested
  // first: it is the usual kind).
  const bool constructor = type - 1 < 7;
  if (!constructor && (k == ClosureType::TSO || k == ClosureType::STACK))
    return UnsupportedClosure<Box>{info_table::peekItblOfKind(table, k)};
  Scratch scratch;  // a repaired description, for this call only
  return detail::decodeHeapRep<Box>(
      [table, &scratch] {
        detail::ConNameParts parts;
        describeConstructor(table, scratch, parts);
        return parts;
      },
                                    detail::ItblOfKind{table, k}, u.heapRep, BoxesOf{u.ptrs.data(), u.ptrs.size()});
}

}  // namespace tolmer
