#pragma once
// The stack decoder: a stack snapshot into a GenStgStackClosure over Box,
// frame by frame across its chunks, with the runtime's frame offsets and
// sizes.
//
//   tolmer::StgStackClosure s = tolmer::stack::decodeStack(snapshot);
//   for (const tolmer::StackFrame& f : s.ssc_stack) tolmer::stack::stackFrameSize(f);
//
// The frames of every chunk are listed in stack order, underflow frames
// included, and an underflow frame's nextChunk is the decoding of the next
// chunk (so a later chunk's frames stand both there and in the list).  Each
// chunk is decoded once and its value shared: a chunk's frame list is its own
// frames followed by the next chunk's list, so decoding takes time and memory
// linear in the frames, for any number of chunks.  The first failure in frame
// order is the one reported; an underflow frame leading to a chunk without
// frames, or back to a chunk being decoded, is the error call "Stack chunk
// without frames" or "Stack chunks form a cycle".
//
//   bitmap bit   slot
//   0            StackBox (a reference)
//   1            StackWord (a raw word)
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/heap.hpp"
#include "tolmer/closures.hpp"
#include "tolmer/export.hpp"
#include "tolmer/offset.hpp"

namespace tolmer::stack {

enum class Pointerness { Pointer, NonPointer };
inline void showsPrec(std::string& out, int, Pointerness p) {
  out += p == Pointerness::Pointer ? "Pointer" : "NonPointer";
}

struct LargeBitmap {
  Word largeBitmapSize = 0;
  const Word* largebitmapWords = nullptr;
};

inline constexpr Int bytesInWord = 8;
inline constexpr WordOffset offsetStgClosurePayload = wordOffset(1), offsetStgUpdateFrameUpdatee = wordOffset(1),
                            offsetStgCatchFrameHandler = wordOffset(1), offsetStgCatchSTMFrameCode = wordOffset(1),
                            offsetStgCatchSTMFrameHandler = wordOffset(2), offsetStgAtomicallyFrameCode = wordOffset(1),
                            offsetStgAtomicallyFrameResult = wordOffset(2),
                            offsetStgCatchRetryFrameRunningAltCode = wordOffset(1),
                            offsetStgCatchRetryFrameRunningFirstCode = wordOffset(2),
                            offsetStgCatchRetryFrameAltCode = wordOffset(3), offsetStgRetFunFrameSize = wordOffset(1),
                            offsetStgRetFunFrameFun = wordOffset(2), offsetStgRetFunFramePayload = wordOffset(3),
                            sizeStgClosure = wordOffset(1), sizeStgUpdateFrame = wordOffset(2),
                            sizeStgCatchFrame = wordOffset(2), sizeStgCatchSTMFrame = wordOffset(3),
                            sizeStgAtomicallyFrame = wordOffset(3), sizeStgCatchRetryFrame = wordOffset(4),
                            sizeStgRetFunFrame = wordOffset(3);
inline constexpr ByteOffset offsetStgBCOFrameInstrs = byteOffset(8), offsetStgBCOFrameLiterals = byteOffset(16),
                            offsetStgBCOFramePtrs = byteOffset(24), offsetStgBCOFrameArity = byteOffset(32),
                            offsetStgBCOFrameSize = byteOffset(36);

// A byte offset in words; one that is not a multiple of 8 is the error call
// "Unexpected struct alignment!".
TOLMER_API WordOffset bytesToWords(ByteOffset b);
inline WordOffset byteOffsetToWordOffset(ByteOffset b) { return bytesToWords(b); }

TOLMER_API GenStgStackClosure<Box> decodeStack(rt::StackSnapshot snapshot);

// The pointerness of the n slots that a large bitmap describes.
TOLMER_API std::vector<Pointerness> decodeLargeBitmap(const LargeBitmap& bitmap);

// The number of stack words a decoded frame occupies; a StopFrame is the
// error call "Unexpected stack frame type".
TOLMER_API void unexpectedStackFrameType();
template <class B>
Int stackFrameSize(const GenStackFrame<B>& f) {
  return f.visit([](const auto& a) -> Int {
    using A = std::decay_t<decltype(a)>;
    if constexpr (std::is_same_v<A, UpdateFrame<B>> || std::is_same_v<A, CatchFrame<B>> ||
                  std::is_same_v<A, UnderflowFrame<B>>)
      return 2;
    else if constexpr (std::is_same_v<A, CatchStmFrame<B>> || std::is_same_v<A, AtomicallyFrame<B>>)
      return 3;
    else if constexpr (std::is_same_v<A, CatchRetryFrame<B>>)
      return 4;
    else if constexpr (std::is_same_v<A, RetSmall<B>> || std::is_same_v<A, RetBig<B>>)
      return 1 + static_cast<Int>(a.stack_payload.size());
    else if constexpr (std::is_same_v<A, RetFun<B>>)
      return 3 + static_cast<Int>(a.retFunPayload.size());
    else if constexpr (std::is_same_v<A, RetBCO<B>>)
      return 2 + static_cast<Int>(a.bcoArgs.size());
    else {
      unexpectedStackFrameType();
      return 0;
    }
  });
}

}  // namespace tolmer::stack

namespace tolmer {
using stack::decodeStack;
}
