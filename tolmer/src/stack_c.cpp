/*
 * Decodes the frames of runtime stack chunks: where a frame lies, its kind, its size and the
 * bitmap describing its payload. The extern "C" functions mostly take a frame pointer, while those
 * in tolmer::prim take a chunk and a word offset, resolve the frame and delegate. A walk over a
 * stack calls advanceStackFrameLocation repeatedly until the last field of its result is 0. No
 * state is kept here, and returned bitmap pointers refer to the runtime's own memory, not to
 * copies.
 */
#include "tolmer/stack_c.hpp"

#include <cstring>

#include "runtime/heap.hpp"
#include "runtime/runtime.hpp"

namespace {

// Closure pointers carry a tag in their low three bits, which must be cleared before use as an
// address: 0x1005 becomes 0x1000.
constexpr std::uintptr_t kTag = 7;
constexpr std::uint32_t RET_BCO = 29, RET_BIG = 31, RET_FUN = 32, UNDERFLOW_FRAME = 35;

const std::byte* bytes(const void* p) { return static_cast<const std::byte*>(p); }
// The offset is signed because info table fields are read from below the info pointer.
std::uint64_t word(const void* p, std::ptrdiff_t off = 0) {
  std::uint64_t v;
  std::memcpy(&v, bytes(p) + off, 8);
  return v;
}
std::uint32_t half(const void* p, std::ptrdiff_t off) {
  std::uint32_t v;
  std::memcpy(&v, bytes(p) + off, 4);
  return v;
}
const std::byte* untagged(std::uint64_t r) { return reinterpret_cast<const std::byte*>(r & ~kTag); }

// The info pointer of a frame or closure, and what its table holds.
const std::byte* infoOf(const void* closure) { return reinterpret_cast<const std::byte*>(word(closure)); }
// An info pointer points just past its table, which starts 16 bytes lower; layout and kind are
// therefore read at negative offsets.
std::uint64_t layoutOf(const void* closure) { return word(infoOf(closure), -16); }
std::uint32_t kindOf(const void* closure) { return half(infoOf(closure), -8); }

// The offset counts 8-byte words from the stack pointer saved at byte 16 of the chunk, not from
// the chunk itself. With a saved pointer of 0x2000, offset 3 is 0x2018.
const std::byte* frameAt(const void* stack, std::uint64_t offset) {
  const std::byte* s = untagged(reinterpret_cast<std::uintptr_t>(stack));
  return reinterpret_cast<const std::byte*>(word(s, 16)) + 8 * offset;
}

// A large bitmap at a signed 32-bit offset from an info pointer.
const std::byte* largeBitmapAt(const std::byte* info, std::uint64_t layout) {
  // The narrowing drops the upper half of the layout word, and the signed cast allows a bitmap
  // before the info pointer: 0xFFFFFFF0 means 16 bytes back.
  return info + static_cast<std::int32_t>(static_cast<std::uint32_t>(layout));
}

// The function of a return-function frame: its info pointer.
const std::byte* retFunInfo(const void* retFun) { return infoOf(untagged(word(retFun, 16))); }
std::uint32_t funType(const std::byte* funInfo) { return half(funInfo, -24); }

const std::byte* bcoOf(const void* frame) { return untagged(word(frame, 8)); }

}  // namespace

extern "C" {

// A small layout packs the size into the low 6 bits and the bitmap above them: 0x143 is size 3
// with bitmap 5.
std::uint64_t getBitmapSize(const void* frame) { return layoutOf(frame) & 0x3f; }
std::uint64_t getBitmapWord(const void* frame) { return layoutOf(frame) >> 6; }

std::uint64_t getLargeBitmapSize(const void* frame) {
  // A large bitmap starts with its size word; the bits follow 8 bytes later.
  return word(largeBitmapAt(infoOf(frame), layoutOf(frame)));
}
const std::uint64_t* getLargeBitmap(void*, const void* frame) {
  return reinterpret_cast<const std::uint64_t*>(largeBitmapAt(infoOf(frame), layoutOf(frame)) + 8);
}

std::uint64_t getRetFunBitmapSize(const void* retFun) {
  const std::byte* info = retFunInfo(retFun);
  std::uint64_t w = word(info, -32);
  // Type 0 keeps a small bitmap in the function's own table, type 1 keeps an offset to a large
  // one, and other types use a standard bitmap looked up by type.
  switch (std::uint32_t ft = funType(info)) {
    case 0: return w & 0x3f;
    case 1: return word(largeBitmapAt(info, w));
    default: return rt::standardArgBitmap(ft) & 0x3f;
  }
}
std::uint64_t getRetFunSize(const void* retFun) { return getRetFunBitmapSize(retFun); }

std::uint64_t getRetFunBitmapWord(const void* retFun) {
  const std::byte* info = retFunInfo(retFun);
  switch (std::uint32_t ft = funType(info)) {
    case 0: return word(info, -32) >> 6;
    case 1:
      // A large bitmap does not fit the single word returned here, so callers must check
      // isArgGenBigRetFunType first.
      rt::reportFatalError("Unexpected ARG_GEN_BIG StgRetFun closure %p", retFun);
      rt::exitProgram(254);
    default: return rt::standardArgBitmap(ft) >> 6;
  }
}

// Meaningful for function type 1 alone: the word at -32 is taken as an offset without checking the
// type.
const std::uint64_t* getRetFunLargeBitmap(void*, const void* retFun) {
  const std::byte* info = retFunInfo(retFun);
  return reinterpret_cast<const std::uint64_t*>(largeBitmapAt(info, word(info, -32)) + 8);
}

std::uint64_t isArgGenBigRetFunType(const void* retFun) { return funType(retFunInfo(retFun)) == 1 ? 1 : 0; }

std::uint64_t getBCOLargeBitmapSize(const void* frame) { return word(bcoOf(frame), 40); }
const std::uint64_t* getBCOLargeBitmap(void*, const void* frame) {
  return reinterpret_cast<const std::uint64_t*>(bcoOf(frame) + 48);
}

const void* getUnderflowFrameNextChunk(const void* frame) { return untagged(word(frame, 8)); }
const void* getStackClosure(const void* const* slot) { return *slot; }
const void* getItbl(const void* closure) { return infoOf(closure) - 16; }

// Sizes are in words and include the frame's header: two words for RET_BCO, one for RET_BIG, three
// for RET_FUN, whose payload size is stored in its second word. Other kinds use the small layout,
// so a layout size of 3 gives 4 words.
std::uint64_t stackFrameSize(const void* stack, std::uint64_t offset) {
  const std::byte* f = frameAt(stack, offset);
  switch (kindOf(f)) {
    case RET_BCO: return 2 + getBCOLargeBitmapSize(f);
    case RET_BIG: return 1 + getLargeBitmapSize(f);
    case RET_FUN: return 3 + word(f, 8);
    default: return 1 + (layoutOf(f) & 0x3f);
  }
}

const void* getUnderflowFrameStack(const void* stack, std::uint64_t offset) {
  const std::byte* f = frameAt(stack, offset);
  // Null tells advanceStackFrameLocation that this frame does not lead to another chunk.
  return kindOf(f) == UNDERFLOW_FRAME ? getUnderflowFrameNextChunk(f) : nullptr;
}

}  // extern "C"

namespace tolmer::prim {

namespace {
const void* chunkPtr(StackChunk s) { return untagged(s); }
const std::byte* frame(StackChunk s, std::uint64_t o) { return frameAt(chunkPtr(s), o); }
}  // namespace

StackFrameLocation advanceStackFrameLocation(StackChunk s, std::uint64_t o) {
  const std::byte* c = untagged(s);
  std::uint64_t n = o + stackFrameSize(c, o);
  // The stack area begins 24 bytes into the chunk, and the 32-bit field at byte 8 gives its length
  // in words; a length of 100 puts the end at c + 824.
  const std::byte* end = c + 24 + 8 * std::uint64_t{half(c, 8)};
  if (frameAt(c, n) < end) return {s, n, 1};
  // The current frame was the last in its chunk. If it is an underflow frame, the walk continues
  // at offset 0 of the next chunk; otherwise the zero result ends it.
  if (const void* next = getUnderflowFrameStack(c, o)) return {reinterpret_cast<StackChunk>(next), 0, 1};
  return {0, 0, 0};
}

SmallBitmap getSmallBitmap(StackChunk s, std::uint64_t o) {
  const std::byte* f = frame(s, o);
  return {getBitmapWord(f), getBitmapSize(f)};
}
SmallBitmap getRetFunSmallBitmap(StackChunk s, std::uint64_t o) {
  const std::byte* f = frame(s, o);
  return {getRetFunBitmapWord(f), getRetFunBitmapSize(f)};
}
LargeBitmapRef getLargeBitmap(StackChunk s, std::uint64_t o) {
  const std::byte* f = frame(s, o);
  // The leading :: is required, because the unqualified name would find this namespace's function
  // with its different parameters.
  return {::getLargeBitmap(nullptr, f), getLargeBitmapSize(f)};
}
LargeBitmapRef getBCOLargeBitmap(StackChunk s, std::uint64_t o) {
  const std::byte* f = frame(s, o);
  return {::getBCOLargeBitmap(nullptr, f), getBCOLargeBitmapSize(f)};
}
LargeBitmapRef getRetFunLargeBitmap(StackChunk s, std::uint64_t o) {
  const std::byte* f = frame(s, o);
  return {::getRetFunLargeBitmap(nullptr, f), getRetFunSize(f)};
}
std::uint64_t getWord(StackChunk s, std::uint64_t o) { return word(frame(s, o)); }
std::uintptr_t getStackClosure(StackChunk s, std::uint64_t o) {
  // The frame address serves as the slot: the pointer stored there is returned with its tag bits
  // still in place.
  return reinterpret_cast<std::uintptr_t>(::getStackClosure(reinterpret_cast<const void* const*>(frame(s, o))));
}
StackChunk getUnderflowFrameNextChunk(StackChunk s, std::uint64_t o) {
  return reinterpret_cast<StackChunk>(::getUnderflowFrameNextChunk(frame(s, o)));
}
std::uint64_t isArgGenBigRetFunType(StackChunk s, std::uint64_t o) { return ::isArgGenBigRetFunType(frame(s, o)); }
const void* getInfoTableAddr(StackChunk s, std::uint64_t o) { return infoOf(frame(s, o)) - 16; }
const void* getStackInfoTableAddr(StackChunk s) { return infoOf(untagged(s)) - 16; }
// This is the same length in words that advanceStackFrameLocation uses to find the chunk's end.
std::uint32_t getStackFields(StackChunk s) { return half(untagged(s), 8); }

}  // namespace tolmer::prim
