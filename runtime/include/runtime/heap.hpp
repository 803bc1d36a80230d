#pragma once
// The runtime heap: objects laid out in real memory exactly as the runtime
// lays them out, so that the inspection library can be pointed at them, and
// the runtime's object access (unpackClosure, measureClosure) over them.
//
//   rt::Heap heap;
//   rt::InfoPtr just = heap.conInfo(1, 0, "base:Data.Maybe.Just", 1);
//   rt::HeapRef x = heap.constr(heap.conInfo(0, 1, "base:Data.Int.I64#", 0), {}, {42});
//   rt::HeapRef j = heap.constr(just, {x}, {});          // tagged 2 (index 1 + 1)
//   rt::Unpacked u = rt::unpackClosure(j);                // table, word copy, pointers
//
// Memory never moves and lives as long as the Heap; a Heap may also have
// static storage duration.  Every object is preceded
// by two hidden words (a mark and its shape: size and pointer words), which is
// how unpackClosure finds an object's pointer fields; the object itself starts
// at its info pointer, word-aligned.
//
// Info tables sit directly in front of their code (8 filler bytes); an InfoPtr
// points just past the 16-byte standard table:
//
//   table kind     bytes before the standard table            after the code
//   constructor    int32 offset to the description at -8      the description
//   function       bitmap word at info-32, fun_type at -24    a large bitmap
//   return frame   -                                          a large bitmap
//   profiling      16 bytes of profiling fields (all kinds)   -
//
// In the profiling layout every object also carries two more header words
// (zero) between its info pointer and its first field.
//
// Tags: a constructor reference carries its constructor index + 1 (7 for
// index 6 and above), a function reference its arity when that is 1 to 7;
// every other reference is untagged.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/byte_array.hpp"
#include "runtime/export.hpp"

namespace rt {

using Word = std::uint64_t;
// A reference to a heap object: its address with a tag in the low 3 bits.
using HeapRef = std::uintptr_t;
// An info pointer: the address just past a standard info table.
using InfoPtr = const std::byte*;

inline constexpr std::uintptr_t kTagMask = 7;
inline std::byte* untag(HeapRef r) noexcept { return reinterpret_cast<std::byte*>(r & ~kTagMask); }

// The runtime's kind numbers used by the builders.
namespace kind {
inline constexpr std::uint32_t CONSTR = 1, FUN = 8, THUNK = 15, THUNK_STATIC = 21, THUNK_SELECTOR = 22, BCO = 23,
                               AP = 24, PAP = 25, AP_STACK = 26, IND = 27, IND_STATIC = 28, RET_BCO = 29,
                               RET_SMALL = 30, RET_BIG = 31, RET_FUN = 32, UPDATE_FRAME = 33, CATCH_FRAME = 34,
                               UNDERFLOW_FRAME = 35, STOP_FRAME = 36, BLOCKING_QUEUE = 37, BLACKHOLE = 38,
                               MVAR_CLEAN = 39, ARR_WORDS = 42, MUT_ARR_PTRS_CLEAN = 43, MUT_VAR_CLEAN = 47,
                               WEAK = 49, TSO = 52, STACK = 53, ATOMICALLY_FRAME = 55, CATCH_RETRY_FRAME = 56,
                               CATCH_STM_FRAME = 57, SMALL_MUT_ARR_PTRS_CLEAN = 59;
}  // namespace kind

enum class HeapLayout { Plain, Profiling };

// What unpackClosure gives, taken at one moment.
struct Unpacked {
  const std::byte* infoTable = nullptr;  // the standard table's first byte
  ByteArray heapRep;                     // every word of the object, header included
  std::vector<HeapRef> ptrs;             // its pointer fields, in the runtime's order
};

// Throws std::invalid_argument for a reference that is not an object of a Heap.
RT_API Unpacked unpackClosure(HeapRef r);
// The object's size in words, header included.
RT_API std::size_t measureClosure(HeapRef r);

// The standard argument patterns of functions, by pattern number (2 and up):
// bits 0-5 the argument count, bits 6 and up the bitmap (1 = raw word).  The
// table has a fixed size; standardArgBitmap gives 0 (no arguments) for a
// pattern outside it instead of reading past the end.
inline constexpr std::size_t kStandardArgBitmapCount = 25;
RT_API extern const Word standardArgBitmaps[kStandardArgBitmapCount];
inline Word standardArgBitmap(Word funType) noexcept {
  return funType < kStandardArgBitmapCount ? standardArgBitmaps[funType] : 0;
}

// The raw fields of a thread object.
struct TsoInit {
  HeapRef link = 0, globalLink = 0, stack = 0, trec = 0, blockedExceptions = 0, bq = 0;
  std::optional<HeapRef> label;
  std::uint16_t whatNext = 1;
  std::uint32_t flags = 0;
  std::uint32_t whyBlocked = 0;
  std::uint64_t threadId = 1;
  std::uint32_t savedErrno = 0;
  std::uint32_t dirty = 0;
  std::int64_t allocLimit = 0;
  std::uint32_t totStackSize = 0;
  HeapRef cccs = 0;  // profiling layout only: the current cost-centre stack, at byte 152
};

namespace detail {
// What the hidden word in front of an object points to.
struct ObjectShape {
  std::uint32_t words;                  // the object's size in words, header included
  std::vector<std::uint32_t> ptrWords;  // word indices of its pointers, in reporting order
};
}  // namespace detail

// A stack snapshot: the first chunk of an immutable stack.
struct StackSnapshot {
  HeapRef chunk = 0;
};

class RT_API Heap {
 public:
  explicit Heap(HeapLayout layout = HeapLayout::Plain);
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  HeapLayout layout() const noexcept { return layout_; }

  // ---- Info tables -------------------------------------------------------
  // Any table: the layout word, the 32-bit type word (66 and up allowed) and
  // the SRT field.
  InfoPtr info(std::uint32_t type, Word layoutWord = 0, std::uint32_t srt = 0);
  InfoPtr conInfo(std::uint32_t ptrs, std::uint32_t nptrs, std::string_view description, std::uint32_t conIndex,
                  std::uint32_t type = kind::CONSTR);
  // fun_type 0: the small bitmap `bitmapWord` (size | bits << 6); 1: the large
  // bitmap `large` (true = raw word); 2 and up: a standard pattern.
  InfoPtr funInfo(std::uint32_t ptrs, std::uint32_t nptrs, std::uint32_t arity, std::uint32_t funType,
                  Word bitmapWord = 0, const std::vector<bool>& large = {});
  // A frame with a small bitmap: `size` payload words, bit i of `bitmap` set
  // for a raw word.
  InfoPtr frameInfo(std::uint32_t type, std::uint32_t size, Word bitmap = 0);
  // A frame whose payload is described by a large bitmap (true = raw word).
  InfoPtr largeFrameInfo(std::uint32_t type, const std::vector<bool>& nonPointer);
  // The usual table of a frame kind without bitmap of its own (update, catch,
  // underflow, stop and the transaction frames).
  InfoPtr standardFrameInfo(std::uint32_t type);

  // ---- Objects -----------------------------------------------------------
  // Any object: the words after the info pointer (the profiling header words
  // are added in front of them) and which of them are pointers, by index into
  // `words` in the order unpackClosure reports them.
  HeapRef object(InfoPtr info, const std::vector<Word>& words, const std::vector<std::uint32_t>& ptrWords,
                 unsigned tag = 0);

  HeapRef constr(InfoPtr info, const std::vector<HeapRef>& ptrs, const std::vector<Word>& words);
  HeapRef fun(InfoPtr info, const std::vector<HeapRef>& ptrs, const std::vector<Word>& words);
  // A thunk: two header words (the info pointer and the extra thunk word).
  HeapRef thunk(InfoPtr info, const std::vector<HeapRef>& ptrs, const std::vector<Word>& words);
  HeapRef selector(HeapRef selectee, std::uint32_t field = 0);
  HeapRef ap(HeapRef fun, const std::vector<HeapRef>& args, std::uint32_t arity);
  HeapRef pap(HeapRef fun, const std::vector<HeapRef>& args, std::uint32_t arity);
  HeapRef apStack(HeapRef fun, const std::vector<HeapRef>& refs);
  HeapRef ind(HeapRef indirectee, bool isStatic = false);
  HeapRef blackhole(HeapRef indirectee);
  // instrs, literals and ptrs, then arity and the argument bitmap (true = raw word).
  HeapRef bco(HeapRef instrs, HeapRef literals, HeapRef ptrs, std::uint32_t arity, const std::vector<bool>& bitmap);
  HeapRef arrWords(const std::vector<Word>& words, Word bytes);
  HeapRef mutArr(const std::vector<HeapRef>& elems, std::uint32_t type = kind::MUT_ARR_PTRS_CLEAN);
  HeapRef smallMutArr(const std::vector<HeapRef>& elems, std::uint32_t type = kind::SMALL_MUT_ARR_PTRS_CLEAN);
  HeapRef mvar(HeapRef head, HeapRef tail, HeapRef value, std::uint32_t type = kind::MVAR_CLEAN);
  HeapRef mutVar(HeapRef value, std::uint32_t type = kind::MUT_VAR_CLEAN);
  HeapRef blockingQueue(HeapRef link, HeapRef blackHole, HeapRef owner, HeapRef queue);
  HeapRef weak(HeapRef cfinalizers, HeapRef key, HeapRef value, HeapRef finalizer,
               std::optional<HeapRef> link = std::nullopt);
  // A thread object: 136 bytes (160 in the profiling layout).  Pointers in
  // the order link, global link, stack, trec, blocked exceptions, blocking
  // queue, label.
  HeapRef tso(const TsoInit& init);

  // Overwrites an evaluated thunk with an indirection to its value.
  void update(HeapRef thunk, HeapRef value);

  // ---- Stacks ------------------------------------------------------------
  // An empty stack chunk of `words` stack words; frames are pushed from the
  // bottom of the chunk up, and the last frame pushed is the topmost.
  HeapRef stack(std::uint32_t words);
  // Pushes a frame: its info pointer, then `payload`.  Throws
  // std::length_error when the chunk has no room.
  void pushFrame(HeapRef stack, InfoPtr info, const std::vector<Word>& payload);
  // The snapshot of a stack whose first chunk is `stack`; a chunk without
  // frames is refused (std::invalid_argument).
  StackSnapshot snapshot(HeapRef stack) const;

  // Raw memory inside the heap that never moves (for cost-centre structures
  // and other runtime data that are not heap objects).
  std::byte* allocate(std::size_t bytes, std::size_t align = 8);
  // A NUL-terminated copy of `s` in the heap.
  const char* cString(std::string_view s);

 private:
  using Shape = detail::ObjectShape;
  const Shape* shape(std::uint32_t words, std::vector<std::uint32_t> ptrWords);
  std::byte* infoBlock(std::size_t before, std::size_t after, std::byte** info);
  std::size_t profWords() const noexcept { return layout_ == HeapLayout::Profiling ? 2 : 0; }

  HeapLayout layout_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  std::byte* limit_ = nullptr;
  std::deque<Shape> shapes_;
  std::map<std::pair<std::uint32_t, std::vector<std::uint32_t>>, const Shape*> shapeIndex_;
  InfoPtr indInfo_ = nullptr;
};

}  // namespace rt
