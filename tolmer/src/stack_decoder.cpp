#include "tolmer/stack_decoder.hpp"

#include <cstring>

#include "tolmer/stack_c.hpp"

namespace tolmer::stack {

namespace {

[[noreturn]] void fail(const std::string& message, const char* module, const char* file, int line, int c0, int c1) {
  throw lumo::ErrorCall(message, lumo::CallSite{"error", "tolmer-1.0.0-zi45", module, file, line, c0, line, c1});
}
[[noreturn]] void decodeError(const std::string& message, int line, int c0, int c1) {
  fail(message, "OLVEX.Exts.Stack.Decode", "OLVEX/Exts/Stack/Decode", line, c0, c1);
}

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

std::vector<Pointerness> smallBitmap(prim::SmallBitmap b) {
  std::vector<Pointerness> ps(b.size);
  for (std::uint64_t i = 0; i < b.size; ++i)
    ps[i] = (b.bitmap >> i) & 1 ? Pointerness::NonPointer : Pointerness::Pointer;
  return ps;
}

std::vector<Pointerness> largeBitmap(prim::LargeBitmapRef b) {
  return decodeLargeBitmap(LargeBitmap{b.size, b.words});
}

class Decoder {
 public:
  // The decoding of one chunk with every chunk after it, each decoded once.
  Shared<GenStgStackClosure<Box>> chunk(StackChunk first) {
    // The chunks in order, each with its own frames' locations.
    std::vector<StackChunk> chunks{first};
    std::vector<StgInfoTable> infos;
    for (;;) {
      StackChunk c = chunks.back();
      // Nothing of an object is walked before it is known to be a stack.
      StgInfoTable info = readTable(prim::getStackInfoTableAddr(c));
      if (info.tipe.get() != ClosureType::STACK) decodeError("Expected STACK closure, got " + show(info), 418, 10, 15);
      infos.push_back(std::move(info));
      std::uint64_t o = 0;
      StackChunk next = 0;
      for (;;) {
        auto loc = prim::advanceStackFrameLocation(c, o);
        if (!loc.flag) break;
        if (loc.chunk != c) { next = loc.chunk; break; }
        o = loc.offset;
      }
      if (!next) break;
      chunks.push_back(next);
    }
    Shared<GenStgStackClosure<Box>> after;
    bool haveAfter = false;
    // From the last chunk back, so that each chunk's closing underflow frame
    // finds the next chunk decoded.
    for (std::size_t i = chunks.size(); i-- > 0;) {
      StackChunk c = chunks[i];
      GenStgStackClosure<Box> s{infos[i], prim::getStackFields(c), {}};
      for (std::uint64_t o = 0;;) {
        auto loc = prim::advanceStackFrameLocation(c, o);
        bool last = !loc.flag || loc.chunk != c;
        s.ssc_stack.push_back(frame(c, o, last && haveAfter ? &after : nullptr));
        if (last) break;
        o = loc.offset;
      }
      if (haveAfter) s.ssc_stack.insert(s.ssc_stack.end(), after->ssc_stack.begin(), after->ssc_stack.end());
      after = Shared<GenStgStackClosure<Box>>(std::move(s));
      haveAfter = true;
    }
    return after;
  }

 private:
  GenStackFrame<Box> frame(StackChunk c, std::uint64_t o, const Shared<GenStgStackClosure<Box>>* next) {
    StgInfoTable info = readTable(prim::getInfoTableAddr(c, o));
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
      case ClosureType::UNDERFLOW_FRAME: {
        if (next) return UnderflowFrame<Box>{info, *next};
        // An underflow frame that is not its chunk's last: decode its chunk on its own.
        return UnderflowFrame<Box>{info, chunk(prim::getUnderflowFrameNextChunk(c, o))};
      }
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
};

}  // namespace

std::vector<Pointerness> decodeLargeBitmap(const LargeBitmap& bitmap) {
  if (bitmap.largeBitmapSize == 0) decodeError("Invalid large bitmap size 0.", 239, 25, 30);
  std::vector<Pointerness> ps(bitmap.largeBitmapSize);
  for (std::uint64_t i = 0; i < bitmap.largeBitmapSize; ++i)
    ps[i] = (bitmap.largebitmapWords[i / 64] >> (i % 64)) & 1 ? Pointerness::NonPointer : Pointerness::Pointer;
  return ps;
}

GenStgStackClosure<Box> decodeStack(rt::StackSnapshot snapshot) {
  Decoder d;
  return *d.chunk(snapshot.chunk);
}

WordOffset bytesToWords(ByteOffset b) {
  if (b.value % bytesInWord != 0)
    fail("Unexpected struct alignment!", "OLVEX.Exts.Stack.Constants", "OLVEX/Exts/Stack/Constants", 121, 7, 12);
  return wordOffset(b.value / bytesInWord);
}

void unexpectedStackFrameType() {
  fail("Unexpected stack frame type", "OLVEX.Exts.Stack", "OLVEX/Exts/Stack", 33, 20, 25);
}

}  // namespace tolmer::stack
