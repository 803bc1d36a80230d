#pragma once
// The stack-object primitives: sixteen functions with the plain C calling
// convention, each a few loads from a stack object or frame, and the
// stack-walking entry points (tolmer::prim) that take a chunk and a word
// offset from the chunk's saved stack pointer.
//
//   auto loc = tolmer::prim::advanceStackFrameLocation(chunk, 0);
//   if (loc.flag) { /* the next frame is at (loc.chunk, loc.offset) */ }
//
//   frame kind   size in words
//   RET_BCO      2 + the bitmap size of its byte-code object
//   RET_BIG      1 + the size of its large bitmap
//   RET_FUN      3 + word 1
//   other        1 + (layout word & 0x3f)
//
// Chunk, byte-code object and function references are used with their tag
// bits cleared.  getRetFunBitmapWord on a function with a large bitmap
// (argument pattern 1) is fatal: it reports "Unexpected ARG_GEN_BIG StgRetFun
// closure <address>" and ends the process with status 254.
#include <cstdint>
#include <utility>

#include "tolmer/export.hpp"

extern "C" {
// stack: a stack object; frame: the address of a frame's word 0.
TOLMER_API std::uint64_t stackFrameSize(const void* stack, std::uint64_t offset);
TOLMER_API const void* getUnderflowFrameStack(const void* stack, std::uint64_t offset);
TOLMER_API const void* getItbl(const void* closure);
TOLMER_API std::uint64_t getBitmapSize(const void* frame);
TOLMER_API std::uint64_t getBitmapWord(const void* frame);
TOLMER_API std::uint64_t getLargeBitmapSize(const void* frame);
TOLMER_API const std::uint64_t* getLargeBitmap(void* capability, const void* frame);
TOLMER_API std::uint64_t getRetFunBitmapSize(const void* retFun);
TOLMER_API std::uint64_t getRetFunSize(const void* retFun);
TOLMER_API std::uint64_t getRetFunBitmapWord(const void* retFun);
TOLMER_API const std::uint64_t* getRetFunLargeBitmap(void* capability, const void* retFun);
TOLMER_API std::uint64_t isArgGenBigRetFunType(const void* retFun);
TOLMER_API std::uint64_t getBCOLargeBitmapSize(const void* frame);
TOLMER_API const std::uint64_t* getBCOLargeBitmap(void* capability, const void* frame);
TOLMER_API const void* getUnderflowFrameNextChunk(const void* frame);
TOLMER_API const void* getStackClosure(const void* const* slot);
}

namespace tolmer::prim {

// A stack chunk: the reference of a stack object.
using StackChunk = std::uintptr_t;

struct StackFrameLocation {
  StackChunk chunk = 0;
  std::uint64_t offset = 0;
  std::uint64_t flag = 0;  // 1: a frame is there; 0: the stack has ended
};
// A bitmap and its size: the bitmap word, or the address of the large bitmap's words.
struct SmallBitmap {
  std::uint64_t bitmap;
  std::uint64_t size;
};
struct LargeBitmapRef {
  const std::uint64_t* words;
  std::uint64_t size;
};

TOLMER_API StackFrameLocation advanceStackFrameLocation(StackChunk s, std::uint64_t o);
TOLMER_API SmallBitmap getSmallBitmap(StackChunk s, std::uint64_t o);
TOLMER_API SmallBitmap getRetFunSmallBitmap(StackChunk s, std::uint64_t o);
TOLMER_API LargeBitmapRef getLargeBitmap(StackChunk s, std::uint64_t o);
TOLMER_API LargeBitmapRef getBCOLargeBitmap(StackChunk s, std::uint64_t o);
TOLMER_API LargeBitmapRef getRetFunLargeBitmap(StackChunk s, std::uint64_t o);
TOLMER_API std::uint64_t getWord(StackChunk s, std::uint64_t o);
TOLMER_API std::uintptr_t getStackClosure(StackChunk s, std::uint64_t o);
TOLMER_API StackChunk getUnderflowFrameNextChunk(StackChunk s, std::uint64_t o);
TOLMER_API std::uint64_t isArgGenBigRetFunType(StackChunk s, std::uint64_t o);
TOLMER_API const void* getInfoTableAddr(StackChunk s, std::uint64_t o);
TOLMER_API const void* getStackInfoTableAddr(StackChunk s);
TOLMER_API std::uint32_t getStackFields(StackChunk s);

// The two primitives over references: the reference as a word (tag
// included), and equality up to the tag (1 or 0).
inline std::uint64_t aToWord(std::uintptr_t r) noexcept { return r; }
inline std::uint64_t reallyUnsafePtrEqualityUpToTag(std::uintptr_t a, std::uintptr_t b) noexcept {
  return (a & ~std::uintptr_t{7}) == (b & ~std::uintptr_t{7}) ? 1 : 0;
}

}  // namespace tolmer::prim
