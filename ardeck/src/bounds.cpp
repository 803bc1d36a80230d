#include <stdexcept>
#include <string>

#include "ardeck/bignat.hpp"
#include "ardeck/primitives.hpp"

namespace ardeck::detail {

// Out of line: the checks inline to one compare, the message is built only on failure.
void throwByteRange(std::size_t size, Word offset, Word count) {
  throw std::out_of_range("ardeck: " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                          " do not fit in a byte array of " + std::to_string(size) + " bytes");
}

void throwIndexOutOfRange(Int i, std::size_t size) {
  throw std::out_of_range("ardeck: word index " + std::to_string(i) + " outside an array of " +
                          std::to_string(size) + " words");
}

}  // namespace ardeck::detail
