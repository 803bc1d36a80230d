/*
 * Builds heap objects and info tables by bump allocation in large blocks, and reads objects back
 * through checked references. The object builders end in Heap::object, which writes two hidden
 * words, a mark and a pointer to an interned shape, in front of the info pointer. unpackClosure
 * and measureClosure go the other way: they strip the tag, check block and mark, then read the
 * shape. Info tables come first, since constr and fun read their tag from them. The block registry
 * is shared by all heaps and locked, but a Heap's own cursor and shape index are not, so building
 * in one Heap from several threads needs outside locking.
 */
#include "runtime/heap.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace rt {

namespace {

// The hidden word in front of every object; the shape pointer follows it.
constexpr Word kObjectMark = 0x4F4C5645584F424Aull;
// The least size of a block; a larger request gets a block of its own size plus room for
// alignment.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Every block of every live heap, by start address, so that a reference can
// be checked before anything is read through it.
struct BlockRegistry {
  // Taken shared for lookups and exclusively by Heap::allocate and the destructor, which change
  // the map. Adding a block leaves the generation alone, because a new block cannot make a cached
  // range wrong.
  std::shared_mutex m;
  std::map<std::uintptr_t, std::uintptr_t> blocks;  // start -> end
  std::atomic<std::uint64_t> generation{0};         // bumped whenever blocks go away
};
// The block of the last successful lookup on this thread.
struct LastBlock {
  // The empty range together with a generation of all ones, where the counter starts at 0, makes
  // the first lookup on a thread miss.
  std::uintptr_t start = 0, end = 0;
  std::uint64_t generation = ~std::uint64_t{0};
};
thread_local LastBlock lastBlock;
// Never destroyed: a Heap with static storage may be destroyed after any
// other static object, and it still takes its blocks out of the registry.
BlockRegistry& registry() {
  static BlockRegistry* r = new BlockRegistry;
  return *r;
}
// Whether [p, p + bytes) lies inside [start, end), without overflow.
bool within(std::uintptr_t p, std::size_t bytes, std::uintptr_t start, std::uintptr_t end) {
  // The end is compared before the subtraction, so end - p cannot wrap. With an end of 0x1100, p =
  // 0x10F0 leaves 16 bytes, and a request for 24 is refused.
  return p >= start && p <= end && bytes <= end - p;
}
// Whether [p, p + bytes) lies inside one registered block.
bool inHeap(std::uintptr_t p, std::size_t bytes) {
  BlockRegistry& r = registry();
  // The fast path takes no lock. The cached range counts only while the generation is unchanged,
  // since a destroyed heap may have taken its blocks away.
  if (lastBlock.generation == r.generation.load(std::memory_order_acquire) &&
      within(p, bytes, lastBlock.start, lastBlock.end))
    return true;
  std::shared_lock lock(r.m);
  // upper_bound finds the first block that starts after p, so the one before it is the only block
  // that can hold p. If there is none before it, p lies below every block.
  auto it = r.blocks.upper_bound(p);
  if (it == r.blocks.begin()) return false;
  --it;
  if (!within(p, bytes, it->first, it->second)) return false;
  // A relaxed load is enough here: the generation changes only under the exclusive lock, and this
  // thread holds the shared one.
  lastBlock = {it->first, it->second, r.generation.load(std::memory_order_relaxed)};
  return true;
}

// The first argument takes the low half, which is the lower address on a little-endian machine:
// pack(2, 1) is 0x100000002.
Word pack(std::uint32_t lo, std::uint32_t hi) { return Word{lo} | (Word{hi} << 32); }

void put64(std::byte* p, Word v) { std::memcpy(p, &v, 8); }
void put32(std::byte* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
Word get64(const std::byte* p) {
  Word v;
  std::memcpy(&v, p, 8);
  return v;
}

// The bitmap words of a large bitmap: bit i set for a raw word.
std::vector<Word> bitmapWords(const std::vector<bool>& bits) {
  // Rounds up to whole words: 65 bits need two, and bit 64 becomes bit 0 of the second. An empty
  // bitmap has no words.
  std::vector<Word> w((bits.size() + 63) / 64, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) w[i / 64] |= Word{1} << (i % 64);
  return w;
}

// Whether p is the start of an object: its two hidden words and its info
// pointer lie in a heap (an address below 16 wraps to one that lies in
// none), and the first hidden word is the mark.
bool isObject(const std::byte* p) {
  auto a = reinterpret_cast<std::uintptr_t>(p);
  // The 24 bytes are the two hidden words and the info pointer. The range check has to come first,
  // because get64 would otherwise read an arbitrary address.
  return inHeap(a - 16, 24) && get64(p - 16) == kObjectMark;
}

}  // namespace


// Small patterns first (one to three arguments), then runs of pointers.
const Word standardArgBitmaps[kStandardArgBitmapCount] = {
    0, 0,
    1 | (1 << 6),  // 2: N
    1 | (0 << 6),  // 3: P
    1 | (1 << 6),  // 4: F
    1 | (1 << 6),  // 5: D
    1 | (1 << 6),  // 6: L
    2 | (3 << 6),  // 7: V16
    4 | (0xF << 6),    // 8: V32
    8 | (0xFF << 6),   // 9: V64
    2 | (3 << 6),  // 10: NN
    2 | (1 << 6),  // 11: NP
    2 | (2 << 6),  // 12: PN
    2 | (0 << 6),  // 13: PP
    3 | (7 << 6),  // 14: NNN
    3 | (3 << 6),  // 15: NNP
    3 | (5 << 6),  // 16: NPN
    3 | (1 << 6),  // 17: NPP
    3 | (6 << 6),  // 18: PNN
    3 | (2 << 6),  // 19: PNP
    3 | (4 << 6),  // 20: PPN
    3 | (0 << 6),  // 21: PPP
    4 | (0 << 6),  // 22: PPPP
    5 | (0 << 6),  // 23: PPPPP
    6 | (0 << 6),  // 24: PPPPPP
};

Heap::Heap(HeapLayout layout) : layout_(layout) {}
// The blocks leave the registry before their memory is freed, since members are destroyed after
// this body. The new generation then makes the ranges cached by other threads stale.
Heap::~Heap() {
  BlockRegistry& r = registry();
  std::unique_lock lock(r.m);
  for (const auto& b : blocks_) r.blocks.erase(reinterpret_cast<std::uintptr_t>(b.get()));
  r.generation.fetch_add(1, std::memory_order_release);
}

// Bump allocation: rounds the cursor up to align, which must be a power of two, and moves it past
// the request. When the current block is too full, a new one is started and the rest of the old
// one stays unused. The memory is zero, and callers rely on that for terminating NULs and the
// profiling header words.
std::byte* Heap::allocate(std::size_t bytes, std::size_t align) {
  auto fits = [&] {
    if (!cursor_) return false;
    auto p = reinterpret_cast<std::uintptr_t>(cursor_);
    auto a = (p + align - 1) & ~(std::uintptr_t{align} - 1);
    auto end = reinterpret_cast<std::uintptr_t>(limit_);
    return a <= end && bytes <= end - a;
  };
  if (!fits()) {
    // Keeps bytes + align below from wrapping round to a small block.
    if (bytes > SIZE_MAX - align) throw std::length_error("Heap::allocate: size too large");
    // The extra align bytes make the request fit wherever the new block happens to start.
    std::size_t size = std::max(kBlockBytes, bytes + align);
    blocks_.push_back(std::make_unique<std::byte[]>(size));
    cursor_ = blocks_.back().get();
    limit_ = cursor_ + size;
    BlockRegistry& r = registry();
    std::unique_lock lock(r.m);
    // The key is the block's start address, the same value by which the destructor erases it.
    r.blocks.emplace(reinterpret_cast<std::uintptr_t>(cursor_), reinterpret_cast<std::uintptr_t>(limit_));
  }
  auto p = reinterpret_cast<std::uintptr_t>(cursor_);
  auto a = (p + align - 1) & ~(std::uintptr_t{align} - 1);
  auto* out = reinterpret_cast<std::byte*>(a);
  cursor_ = out + bytes;
  std::memset(out, 0, bytes);
  return out;
}

// The terminator is the extra byte, left zero by allocate. An alignment of 1 may leave the cursor
// odd; the next allocate rounds it up again.
const char* Heap::cString(std::string_view s) {
  auto* p = allocate(s.size() + 1, 1);
  std::memcpy(p, s.data(), s.size());
  return reinterpret_cast<const char*>(p);
}

// Interns shapes, so that objects with the same size and pointer order share one. Objects store
// the address of their Shape, which is why shapes_ is a deque: push_back does not move its
// elements. The order of ptrWords is part of the key because it is the reporting order.
const Heap::Shape* Heap::shape(std::uint32_t words, std::vector<std::uint32_t> ptrWords) {
  auto key = std::make_pair(words, std::move(ptrWords));
  auto it = shapeIndex_.find(key);
  if (it != shapeIndex_.end()) return it->second;
  shapes_.push_back(Shape{key.first, key.second});
  const Shape* s = &shapes_.back();
  shapeIndex_.emplace(std::move(key), s);
  return s;
}

// [before][profiling fields][standard table 16][code 8][after]
std::byte* Heap::infoBlock(std::size_t before, std::size_t after, std::byte** info) {
  // `before` and `after` are the extra bytes that a table kind needs on either side. In the plain
  // layout conInfo asks for 8 bytes before, so *info is base + 24, past those 8 bytes and the 16
  // of the standard table.
  std::size_t prof = layout_ == HeapLayout::Profiling ? 16 : 0;
  std::byte* base = allocate(before + prof + 16 + 8 + after, 8);
  *info = base + before + prof + 16;
  return base;
}

// Fills the standard table backwards from the info pointer: layout word at -16, type at -8, SRT at
// -4. Each call makes a new table, even for equal arguments.
InfoPtr Heap::info(std::uint32_t type, Word layoutWord, std::uint32_t srt) {
  std::byte* info;
  infoBlock(0, 0, &info);
  put64(info - 16, layoutWord);
  put32(info - 8, type);
  put32(info - 4, srt);
  return info;
}

InfoPtr Heap::conInfo(std::uint32_t ptrs, std::uint32_t nptrs, std::string_view description,
                      std::uint32_t conIndex, std::uint32_t type) {
  std::byte* info;
  infoBlock(8, description.size() + 1, &info);
  std::byte* table = info - 16;
  put64(table, pack(ptrs, nptrs));
  put32(table + 8, type);
  // The constructor index takes the place of the SRT field, at info - 4, where constr reads it to
  // work out the tag.
  put32(table + 12, conIndex);
  // The description follows the code; its offset is counted from the info
  // pointer and stored 8 bytes before the standard table.
  std::byte* desc = info + 8;
  // One byte more than the description was reserved, and it stays zero as the terminator.
  std::memcpy(desc, description.data(), description.size());
  put32(table - 8, static_cast<std::uint32_t>(desc - info));
  return info;
}

InfoPtr Heap::funInfo(std::uint32_t ptrs, std::uint32_t nptrs, std::uint32_t arity, std::uint32_t funType,
                      Word bitmapWord, const std::vector<bool>& large) {
  std::vector<Word> words = bitmapWords(large);
  std::byte* info;
  infoBlock(16, funType == 1 ? 8 * (1 + words.size()) : 0, &info);
  put64(info - 16, pack(ptrs, nptrs));
  put32(info - 8, kind::FUN);
  put32(info - 4, 0);
  put32(info - 24, funType);
  // fun reads the arity from here to choose the tag of its reference.
  put32(info - 20, arity);
  if (funType == 1) {
    std::byte* bitmap = info + 8;
    // A large bitmap is its length in bits followed by its words, so 70 arguments take 24 bytes:
    // the length and two words.
    put64(bitmap, large.size());
    for (std::size_t i = 0; i < words.size(); ++i) put64(bitmap + 8 + 8 * i, words[i]);
    // For a large bitmap this word holds the offset from the info pointer to the bitmap, which is
    // 8, in place of the bits themselves.
    put64(info - 32, static_cast<std::uint32_t>(static_cast<std::int32_t>(bitmap - info)));
  } else {
    put64(info - 32, bitmapWord);
  }
  return info;
}

// The size takes the low 6 bits and the bitmap the 58 above: size 3 with bitmap 1 gives 67. A
// payload of more than 58 words needs largeFrameInfo if its upper words are to be described.
InfoPtr Heap::frameInfo(std::uint32_t type, std::uint32_t size, Word bitmap) {
  return info(type, (bitmap << 6) | (size & 0x3f));
}

InfoPtr Heap::largeFrameInfo(std::uint32_t type, const std::vector<bool>& nonPointer) {
  std::vector<Word> words = bitmapWords(nonPointer);
  std::byte* info;
  infoBlock(0, 8 * (1 + words.size()), &info);
  std::byte* bitmap = info + 8;
  put64(bitmap, nonPointer.size());
  for (std::size_t i = 0; i < words.size(); ++i) put64(bitmap + 8 + 8 * i, words[i]);
  // The layout word holds the bitmap's offset from the info pointer here, not a size and bits, so
  // a reader must know from the frame type which form it has.
  put64(info - 16, static_cast<std::uint32_t>(static_cast<std::int32_t>(bitmap - info)));
  put32(info - 8, type);
  return info;
}

InfoPtr Heap::standardFrameInfo(std::uint32_t type) {
  switch (type) {
    case kind::UPDATE_FRAME: case kind::CATCH_FRAME: case kind::UNDERFLOW_FRAME:
      return frameInfo(type, 1);
    case kind::CATCH_STM_FRAME: case kind::ATOMICALLY_FRAME:
      return frameInfo(type, 2);
    case kind::CATCH_RETRY_FRAME:
      return frameInfo(type, 3, 1);  // running_alt_code is a raw word
    default:
      return frameInfo(type, 0);
  }
}

// Lays out mark, shape pointer, info pointer, profiling words, then `words`; the reference points
// at the info pointer, 16 bytes into the allocation. Indices in ptrWords must be below
// words.size(), because unpackClosure reads through them.
HeapRef Heap::object(InfoPtr info, const std::vector<Word>& words, const std::vector<std::uint32_t>& ptrWords,
                     unsigned tag) {
  std::size_t prof = profWords();
  std::size_t total = 1 + prof + words.size();
  std::byte* block = allocate(8 * (2 + total), 8);
  std::byte* obj = block + 16;
  std::vector<std::uint32_t> idx;
  idx.reserve(ptrWords.size());
  // Indices into `words` become indices into the whole object: field 0 is word 1 in the plain
  // layout and word 3 in the profiling one.
  for (auto i : ptrWords) idx.push_back(static_cast<std::uint32_t>(1 + prof + i));
  put64(block, kObjectMark);
  const Shape* s = shape(static_cast<std::uint32_t>(total), std::move(idx));
  std::memcpy(block + 8, &s, sizeof s);
  put64(obj, reinterpret_cast<Word>(info));
  for (std::size_t i = 0; i < words.size(); ++i) put64(obj + 8 * (1 + prof + i), words[i]);
  return reinterpret_cast<HeapRef>(obj) | (tag & kTagMask);
}

namespace {
// The order is prefix, pointers, raw words; builders put their fixed fields in the prefix.
std::vector<Word> concat(const std::vector<HeapRef>& ptrs, const std::vector<Word>& words,
                         std::vector<Word> prefix = {}) {
  std::vector<Word> all = std::move(prefix);
  all.insert(all.end(), ptrs.begin(), ptrs.end());
  all.insert(all.end(), words.begin(), words.end());
  return all;
}
// Consecutive indices: run(2, 3) is {2, 3, 4}.
std::vector<std::uint32_t> run(std::size_t from, std::size_t n) {
  std::vector<std::uint32_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(from + i);
  return v;
}
std::uint32_t load32(const std::byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

// The table must come from conInfo, as its last field is read as the constructor index. Index 0
// gives tag 1, index 5 gives 6, and 6 and above share 7.
HeapRef Heap::constr(InfoPtr info, const std::vector<HeapRef>& ptrs, const std::vector<Word>& words) {
  std::uint32_t conIndex = load32(info - 4);
  return object(info, concat(ptrs, words), run(0, ptrs.size()), std::min<std::uint32_t>(conIndex + 1, 7));
}

// The table must come from funInfo, which stores the arity at info - 20. An arity of 8 or more
// does not fit in the tag and leaves the reference untagged.
HeapRef Heap::fun(InfoPtr info, const std::vector<HeapRef>& ptrs, const std::vector<Word>& words) {
  std::uint32_t arity = load32(info - 20);
  return object(info, concat(ptrs, words), run(0, ptrs.size()), arity <= 7 ? arity : 0);
}

// The zero in the prefix is the extra thunk word, so the pointers start at index 1, not 0.
HeapRef Heap::thunk(InfoPtr info, const std::vector<HeapRef>& ptrs, const std::vector<Word>& words) {
  return object(info, concat(ptrs, words, {0}), run(1, ptrs.size()));
}

// The field number is the table's layout word; the object itself holds only the extra thunk word
// and the selectee.
HeapRef Heap::selector(HeapRef selectee, std::uint32_t field) {
  return object(info(kind::THUNK_SELECTOR, field), {0, selectee}, {1});
}

// The words are the extra thunk word, arity and argument count, the function, then the arguments.
// The function is reported first: two arguments give the pointer indices 2, 3 and 4.
HeapRef Heap::ap(HeapRef f, const std::vector<HeapRef>& args, std::uint32_t arity) {
  auto words = concat(args, {}, {0, pack(arity, static_cast<std::uint32_t>(args.size())), f});
  return object(info(kind::AP), words, run(2, 1 + args.size()));
}

// Like ap but without the extra thunk word, so the function sits at index 1.
HeapRef Heap::pap(HeapRef f, const std::vector<HeapRef>& args, std::uint32_t arity) {
  auto words = concat(args, {}, {pack(arity, static_cast<std::uint32_t>(args.size())), f});
  return object(info(kind::PAP), words, run(1, 1 + args.size()));
}

// The count fills a whole word here, not half of one as in ap. All of refs are reported as
// pointers.
HeapRef Heap::apStack(HeapRef f, const std::vector<HeapRef>& refs) {
  auto words = concat(refs, {}, {0, refs.size(), f});
  return object(info(kind::AP_STACK), words, run(2, 1 + refs.size()));
}

HeapRef Heap::ind(HeapRef indirectee, bool isStatic) {
  return object(info(isStatic ? kind::IND_STATIC : kind::IND), {indirectee}, {0});
}

HeapRef Heap::blackhole(HeapRef indirectee) { return object(info(kind::BLACKHOLE), {indirectee}, {0}); }

HeapRef Heap::bco(HeapRef instrs, HeapRef literals, HeapRef ptrs, std::uint32_t arity,
                  const std::vector<bool>& bitmap) {
  std::vector<Word> bits = bitmapWords(bitmap);
  // Counts the info pointer, four fields, the bitmap's length and its words: a bitmap of three
  // arguments takes one word, so the size is 7.
  auto size = static_cast<std::uint32_t>(1 + 4 + 1 + bits.size());
  std::vector<Word> words = {instrs, literals, ptrs, pack(arity, size), bitmap.size()};
  words.insert(words.end(), bits.begin(), bits.end());
  return object(info(kind::BCO), words, {0, 1, 2});
}

// The length is given in bytes apart from the words, so it need not be a multiple of 8: 13 bytes
// fill two words.
HeapRef Heap::arrWords(const std::vector<Word>& words, Word bytes) {
  return object(info(kind::ARR_WORDS), concat({}, words, {bytes}), {});
}

HeapRef Heap::mutArr(const std::vector<HeapRef>& elems, std::uint32_t type) {
  // One card byte per 128 elements, rounded up to whole words.
  std::size_t cardWords = ((elems.size() + 127) / 128 + 7) / 8;
  // The prefix is the element count and the count with card words: 200 elements need 2 card bytes,
  // hence 1 card word, and give 200 and 201. An empty array has no card words. The cards are not
  // reported as pointers.
  std::vector<Word> words = concat(elems, std::vector<Word>(cardWords, 0), {elems.size(), elems.size() + cardWords});
  return object(info(type), words, run(2, elems.size()));
}

HeapRef Heap::smallMutArr(const std::vector<HeapRef>& elems, std::uint32_t type) {
  return object(info(type), concat(elems, {}, {elems.size()}), run(1, elems.size()));
}

HeapRef Heap::mvar(HeapRef head, HeapRef tail, HeapRef value, std::uint32_t type) {
  return object(info(type), {head, tail, value}, {0, 1, 2});
}

HeapRef Heap::mutVar(HeapRef value, std::uint32_t type) { return object(info(type), {value}, {0}); }

HeapRef Heap::blockingQueue(HeapRef link, HeapRef blackHole, HeapRef owner, HeapRef queue) {
  return object(info(kind::BLOCKING_QUEUE), {link, blackHole, owner, queue}, {0, 1, 2, 3});
}

HeapRef Heap::weak(HeapRef cfinalizers, HeapRef key, HeapRef value, HeapRef finalizer, std::optional<HeapRef> link) {
  std::vector<std::uint32_t> ptrs = {0, 1, 2, 3};
  // The link's word exists either way and is zero without a link; only its place in the pointer
  // list depends on it, so the object's size does not change.
  if (link) ptrs.push_back(4);
  return object(info(kind::WEAK), {cfinalizers, key, value, finalizer, link.value_or(0)}, ptrs);
}

HeapRef Heap::tso(const TsoInit& s) {
  // Words after the info pointer (plain byte offset - 8 = index * 8).
  std::vector<Word> w(16 + (layout_ == HeapLayout::Profiling ? 1 : 0), 0);
  // Words 5, 8 and 9 are not set below and stay zero.
  w[0] = s.link;
  w[1] = s.globalLink;
  w[2] = s.stack;
  w[3] = Word{s.whatNext} | (Word{s.flags} << 32);  // what_next at 32, flags at 36
  w[4] = s.whyBlocked;                               // why_blocked at 40
  w[6] = s.threadId;                                 // 56
  w[7] = pack(s.savedErrno, s.dirty);                // 64, 68
  w[10] = s.trec;                                    // 88
  w[11] = s.label.value_or(0);                       // 96
  w[12] = s.blockedExceptions;                       // 104
  w[13] = s.bq;                                      // 112
  w[14] = static_cast<Word>(s.allocLimit);           // 120
  w[15] = s.totStackSize;                            // 128
  if (layout_ == HeapLayout::Profiling) w[16] = s.cccs;  // 152 with the two header words
  // This is the reporting order, not the memory order: trec at word 10 comes before the blocked
  // exceptions and the label at word 11 comes last. A missing label is left out, and cccs is not
  // reported at all.
  std::vector<std::uint32_t> ptrs = {0, 1, 2, 10, 12, 13};
  if (s.label) ptrs.push_back(11);
  return object(info(kind::TSO), w, ptrs);
}

// Rewrites the object in place, so existing references to it now lead to the indirection. Even a
// thunk without fields has room for the value, which goes over its extra word. Nothing here is
// atomic, so no other thread may read the object meanwhile.
void Heap::update(HeapRef thunkRef, HeapRef value) {
  // One indirection table, made on first use, serves every update in this heap.
  if (!indInfo_) indInfo_ = info(kind::IND);
  std::byte* obj = untag(thunkRef);
  if (!isObject(obj)) throw std::invalid_argument("update: not an object of the heap");
  put64(obj, reinterpret_cast<Word>(indInfo_));
  put64(obj + 8 * (1 + profWords()), value);
  // The new shape has one pointer and, in the plain layout, two words, so measureClosure gives 2
  // afterwards however large the thunk was. Its remaining memory is simply no longer counted.
  const Shape* s = shape(static_cast<std::uint32_t>(2 + profWords()), {static_cast<std::uint32_t>(1 + profWords())});
  std::memcpy(obj - 8, &s, sizeof s);
}

HeapRef Heap::stack(std::uint32_t words) {
  std::size_t prof = profWords();
  // The two extra words hold the size and sp. The shape lists no pointers, so unpackClosure
  // reports none for the frames, although the word copy contains them.
  HeapRef r = object(info(kind::STACK), std::vector<Word>(2 + words, 0), {});
  std::byte* obj = untag(r);
  std::byte* fields = obj + 8 * (1 + prof);
  put32(fields, words);                                    // stack_size
  // sp is a real address, which stays valid because heap memory does not move. At the chunk's end
  // it means an empty stack, and frames grow down from there.
  put64(fields + 8, reinterpret_cast<Word>(fields + 16 + 8 * Word{words}));  // sp: the chunk's end
  return r;
}

// The reference must come from stack(), since nothing checks it here. sp ends up at the new
// frame's info pointer, with the payload above it.
void Heap::pushFrame(HeapRef stackRef, InfoPtr frameInfo, const std::vector<Word>& payload) {
  std::byte* fields = untag(stackRef) + 8 * (1 + profWords());
  std::byte* base = fields + 16;
  auto* sp = reinterpret_cast<std::byte*>(get64(fields + 8));
  std::size_t bytes = 8 * (1 + payload.size());
  // The distance from base to sp is the free space. A chunk of 4 words takes two frames of one
  // payload word, 16 bytes each, and refuses a third. The check precedes any write, so a refused
  // push leaves the stack as it was.
  if (static_cast<std::size_t>(sp - base) < bytes) throw std::length_error("pushFrame: the stack chunk is full");
  sp -= bytes;
  put64(sp, reinterpret_cast<Word>(frameInfo));
  for (std::size_t i = 0; i < payload.size(); ++i) put64(sp + 8 * (1 + i), payload[i]);
  put64(fields + 8, reinterpret_cast<Word>(sp));
}

StackSnapshot Heap::snapshot(HeapRef stackRef) const {
  std::byte* fields = untag(stackRef) + 8 * (1 + profWords());
  std::uint32_t size = load32(fields);
  auto* sp = reinterpret_cast<std::byte*>(get64(fields + 8));
  // The stack is empty exactly while sp is still where stack() put it.
  if (sp == fields + 16 + 8 * Word{size}) throw std::invalid_argument("snapshot: the stack chunk has no frames");
  // Holds only the untagged address and copies no frames, so later pushes to the chunk show
  // through the snapshot.
  return StackSnapshot{stackRef & ~kTagMask};
}

namespace {
const std::byte* checkedObject(HeapRef r, const void** shape) {
  const std::byte* obj = untag(r);
  if (!isObject(obj))
    throw std::invalid_argument("not a reference to an object of the runtime heap");
  // The shape pointer is read only after isObject has accepted the address; it lies in the word
  // between the mark and the info pointer.
  std::memcpy(shape, obj - 8, sizeof *shape);
  return obj;
}
}  // namespace

Unpacked unpackClosure(HeapRef r) {
  const void* raw;
  const std::byte* obj = checkedObject(r, &raw);
  const auto* s = static_cast<const detail::ObjectShape*>(raw);
  Unpacked u;
  // The info pointer is just past the 16-byte standard table, so stepping back 16 gives its first
  // byte.
  u.infoTable = reinterpret_cast<const std::byte*>(get64(obj)) - 16;
  MutableByteArray copy = allocateByteArray(8 * std::size_t{s->words});
  std::memcpy(copy.data(), obj, 8 * std::size_t{s->words});
  u.heapRep = std::move(copy).freeze();
  u.ptrs.reserve(s->ptrWords.size());
  // Pointers are read from the object itself in the shape's order and keep their tags. No lock
  // covers the two reads, so an update between them could make heapRep and ptrs disagree.
  for (auto i : s->ptrWords) u.ptrs.push_back(get64(obj + 8 * std::size_t{i}));
  return u;
}

// Makes the same check as unpackClosure, so a bad reference throws here too, but copies nothing.
std::size_t measureClosure(HeapRef r) {
  const void* raw;
  checkedObject(r, &raw);
  return static_cast<const detail::ObjectShape*>(raw)->words;
}

}  // namespace rt
