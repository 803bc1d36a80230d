/*
 * Turns a snapshot of a call stack into a tree of typed frames, reading raw memory through the
 * prim calls. decodeStack hands the first chunk to a Decoder, whose run loop drives enter, step
 * and finish over an explicit stack of half-decoded chunks. step reads a frame's info table, and
 * frame picks the layout from its kind, with bitmaps telling boxed slots from raw words. Finished
 * chunks are kept by address, so an underflow frame can point at a result that already exists.
 * Malformed input ends in a thrown ErrorCall, with no partial result.
 */
#include "tolmer/stack_decoder.hpp"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "tolmer/stack_c.hpp"

namespace tolmer::stack {

namespace {

// The line is passed twice because a call site has a start and an end line; both are the same
// here, and only the columns c0 and c1 differ.
[[noreturn]] void fail(const std::string& message, const char* module, const char* file, int line, int c0, int c1) {
  throw lumo::ErrorCall(message, lumo::CallSite{"error", "tolmer-1.0.0-zi45", module, file, line, c0, line, c1});
}
[[noreturn]] void decodeError(const std::string& message, int line, int c0, int c1) {
  fail(message, "OLVEX.Exts.Stack.Decode", "OLVEX/Exts/Stack/Decode", line, c0, c1);
}

// memcpy reads the four bytes without needing an aligned address or a real uint32_t object there.
std::uint32_t load32(const void* p, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::byte*>(p) + off, 4);
  return v;
}

// The info table at `table` with the kind converted now.
StgInfoTable readTable(const void* table) {
  StgInfoTable t;
  t.ptrs = load32(table, 0);
  t.nptrs = load32(table, 4);
  t.tipe = toClosureType(load32(table, 8));
  t.srtlen = load32(table, 12);
  return t;
}

using prim::StackChunk;

Box boxAt(StackChunk c, std::uint64_t o) { return Box{prim::getStackClosure(c, o)}; }

// Decodes the ps.size() slots that start k slots into the frame at o, where k skips the frame's
// fixed part. With o = 10 and k = 3, entry 2 is read from slot 15. A slot is boxed only if its
// entry says Pointer; the rest are kept as plain numbers.
std::vector<GenStackField<Box>> payloadOf(StackChunk c, std::uint64_t o, std::uint64_t k,
                                          const std::vector<Pointerness>& ps) {
  std::vector<GenStackField<Box>> out;
  out.reserve(ps.size());
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (ps[i] == Pointerness::Pointer)
      out.push_back(stackBox(boxAt(c, o + k + i)));
    else
      out.push_back(stackWord(prim::getWord(c, o + k + i)));
  }
  return out;
}

// A set bit marks a non-pointer, lowest bit first: size 3 with bitmap 0b010 gives Pointer,
// NonPointer, Pointer. Size 0 gives an empty payload, while a large bitmap of size 0 is an error.
std::vector<Pointerness> smallBitmap(prim::SmallBitmap b) {
  std::vector<Pointerness> ps(b.size);
  for (std::uint64_t i = 0; i < b.size; ++i)
    ps[i] = (b.bitmap >> i) & 1 ? Pointerness::NonPointer : Pointerness::Pointer;
  return ps;
}

std::vector<Pointerness> largeBitmap(prim::LargeBitmapRef b) {
  return decodeLargeBitmap(LargeBitmap{b.size, b.words});
}

// Clears the low three bits, so 0x1003 and 0x1000 name the same chunk in active_ and done_.
std::uintptr_t chunkKey(StackChunk c) { return c & ~std::uintptr_t{7}; }

// Whether a chunk holds no frame: its saved stack pointer is its end.
bool emptyChunk(StackChunk c) {
  const auto* s = reinterpret_cast<const std::byte*>(chunkKey(c));
  std::uint64_t sp;
  std::memcpy(&sp, s + 16, 8);
  // The frame area starts 24 bytes into the object and is counted in 8-byte words: with 4 words
  // the end is s + 56, and a saved pointer at or past it leaves no frame to read.
  return sp >= reinterpret_cast<std::uintptr_t>(s) + 24 + 8 * std::uint64_t{prim::getStackFields(c)};
}

// Decodes every chunk reachable from the first once, depth first in frame
// order, without recursion: a chunk's decoding waits at an underflow frame
// until the chunk that frame leads to is decoded, so the first failure met
// is the first in frame order.  A chunk's frame list is its own frames
// followed by the list of the chunk its last frame continues in, shared.
class Decoder {
 public:
  Shared<GenStgStackClosure<Box>> run(StackChunk first) {
    enter(first);
    while (!work_.empty()) {
      Pending& p = work_.back();
      if (step(p)) continue;  // another chunk went on top
      Shared<GenStgStackClosure<Box>> done = finish(p);
      // The key is taken before pop_back destroys the entry p refers to; finish has moved out only
      // the info and the frames, so p.chunk is still good.
      std::uintptr_t key = chunkKey(p.chunk);
      work_.pop_back();
      active_.erase(key);
      done_.emplace(key, std::move(done));
    }
    return done_.at(chunkKey(first));
  }

 private:
  struct Pending {
    StackChunk chunk;
    StgInfoTable info;
    std::uint64_t offset = 0;
    std::vector<GenStackFrame<Box>> frames;
    StackChunk continuesIn = 0;  // the chunk after the last frame, if any
  };

  void enter(StackChunk c) {
    // Nothing of an object is walked before it is known to be a stack.
    StgInfoTable info = readTable(prim::getStackInfoTableAddr(c));
    if (info.tipe.get() != ClosureType::STACK) decodeError("Expected STACK closure, got " + show(info), 418, 10, 15);
    if (emptyChunk(c)) throw lumo::ErrorCall("Stack chunk without frames");
    // active_ holds the keys of the chunks now on work_. If A leads to B and B back to A, A is not
    // in done_ yet, so it is entered again and the insert fails here instead of looping forever.
    if (!active_.insert(chunkKey(c)).second) throw lumo::ErrorCall("Stack chunks form a cycle");
    work_.push_back(Pending{c, std::move(info), 0, {}, 0});
  }

  // Decodes p's frames from where it stopped; true when it stopped at an
  // underflow frame whose chunk is to be decoded first.
  bool step(Pending& p) {
    const StackChunk c = p.chunk;
    for (std::uint64_t o = p.offset;;) {
      auto loc = prim::advanceStackFrameLocation(c, o);
      const bool last = !loc.flag || loc.chunk != c;
      StgInfoTable info = readTable(prim::getInfoTableAddr(c, o));
      if (info.tipe.get() == ClosureType::UNDERFLOW_FRAME) {
        std::uintptr_t next = chunkKey(prim::getUnderflowFrameNextChunk(c, o));
        auto it = done_.find(next);
        if (it == done_.end()) {
          // The offset must be saved before enter, whose push_back can reallocate work_ and leave
          // p dangling. No frame has been added for o yet, so the resumed step reads this same
          // frame again, finds the chunk in done_ and adds it once.
          p.offset = o;
          enter(next);
          return true;
        }
        p.frames.push_back(UnderflowFrame<Box>{std::move(info), it->second});
      } else {
        p.frames.push_back(frame(c, o, std::move(info)));
      }
      if (last) {
        // A location in another chunk ends this chunk's own frames; finish appends that chunk's
        // list. When the flag is unset the stack ends here and continuesIn stays 0.
        if (loc.flag) p.continuesIn = loc.chunk;
        return false;
      }
      o = loc.offset;
    }
  }

  Shared<GenStgStackClosure<Box>> finish(Pending& p) {
    SegmentList<GenStackFrame<Box>> rest;
    // at() relies on the following chunk being in done_ already, which holds when the last frame
    // is the underflow frame that leads to it, since step waits for that chunk.
    if (p.continuesIn) rest = done_.at(chunkKey(p.continuesIn))->ssc_stack;
    return GenStgStackClosure<Box>{std::move(p.info), prim::getStackFields(p.chunk),
                                   SegmentList<GenStackFrame<Box>>(std::move(p.frames), std::move(rest))};
  }

  // Slot o holds the info pointer, so fields start at o + 1. The third argument of payloadOf is
  // the count of slots before the payload: 1 for RET_SMALL and RET_BIG, 2 for RET_BCO after its
  // boxed slot, 3 for RET_FUN after a raw word and a boxed slot.
  static GenStackFrame<Box> frame(StackChunk c, std::uint64_t o, StgInfoTable info) {
    switch (info.tipe.get()) {
      case ClosureType::RET_BCO:
        return RetBCO<Box>{info, boxAt(c, o + 1), payloadOf(c, o, 2, largeBitmap(prim::getBCOLargeBitmap(c, o)))};
      case ClosureType::RET_SMALL:
        return RetSmall<Box>{info, payloadOf(c, o, 1, smallBitmap(prim::getSmallBitmap(c, o)))};
      case ClosureType::RET_BIG:
        return RetBig<Box>{info, payloadOf(c, o, 1, largeBitmap(prim::getLargeBitmap(c, o)))};
      case ClosureType::RET_FUN: {
        auto ps = prim::isArgGenBigRetFunType(c, o) == 1 ? largeBitmap(prim::getRetFunLargeBitmap(c, o))
                                                         : smallBitmap(prim::getRetFunSmallBitmap(c, o));
        return RetFun<Box>{info, prim::getWord(c, o + 1), boxAt(c, o + 2), payloadOf(c, o, 3, ps)};
      }
      case ClosureType::UPDATE_FRAME:
        return UpdateFrame<Box>{info, boxAt(c, o + 1)};
      case ClosureType::CATCH_FRAME:
        return CatchFrame<Box>{info, boxAt(c, o + 1)};
      case ClosureType::STOP_FRAME:
        return StopFrame<Box>{info};
      case ClosureType::ATOMICALLY_FRAME:
        return AtomicallyFrame<Box>{info, boxAt(c, o + 1), boxAt(c, o + 2)};
      case ClosureType::CATCH_RETRY_FRAME:
        return CatchRetryFrame<Box>{info, prim::getWord(c, o + 1), boxAt(c, o + 2), boxAt(c, o + 3)};
      case ClosureType::CATCH_STM_FRAME:
        return CatchStmFrame<Box>{info, boxAt(c, o + 1), boxAt(c, o + 2)};
      default:
        decodeError("Unexpected closure type on stack: " + show(info.tipe.get()), 380, 14, 19);
    }
  }

  std::vector<Pending> work_;
  std::unordered_set<std::uintptr_t> active_;
  std::unordered_map<std::uintptr_t, Shared<GenStgStackClosure<Box>>> done_;
};

}  // namespace

// Entry i is bit i % 64 of word i / 64, so entry 65 is bit 1 of the second word. The caller must
// supply enough words to cover the size, as only a size of 0 is checked.
std::vector<Pointerness> decodeLargeBitmap(const LargeBitmap& bitmap) {
  if (bitmap.largeBitmapSize == 0) decodeError("Invalid large bitmap size 0.", 239, 25, 30);
  std::vector<Pointerness> ps(bitmap.largeBitmapSize);
  for (std::uint64_t i = 0; i < bitmap.largeBitmapSize; ++i)
    ps[i] = (bitmap.largebitmapWords[i / 64] >> (i % 64)) & 1 ? Pointerness::NonPointer : Pointerness::Pointer;
  return ps;
}

GenStgStackClosure<Box> decodeStack(rt::StackSnapshot snapshot) {
  // The Decoder is a temporary, so the top record is copied out of its shared holder before the
  // maps go away.
  return *Decoder().run(snapshot.chunk);
}

// A byte count that is not a whole number of words throws instead of being rounded down.
WordOffset bytesToWords(ByteOffset b) {
  if (b.value % bytesInWord != 0)
    fail("Unexpected struct alignment!", "OLVEX.Exts.Stack.Constants", "OLVEX/Exts/Stack/Constants", 121, 7, 12);
  return wordOffset(b.value / bytesInWord);
}

void unexpectedStackFrameType() {
  fail("Unexpected stack frame type", "OLVEX.Exts.Stack", "OLVEX/Exts/Stack", 33, 20, 25);
}

}  // namespace tolmer::stack
