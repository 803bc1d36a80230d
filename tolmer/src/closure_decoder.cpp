#include "tolmer/closure_decoder.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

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

bool validUtf8(std::string_view in) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) { ++p; continue; }
    int len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || end - p < len) return false;
    for (int i = 1; i < len; ++i)
      if ((p[i] >> 6) != 2) return false;
    p += len;
  }
  return true;
}

// Replaces every malformed UTF-8 sequence by U+FFFD.
std::string sanitizeUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++p;
      continue;
    }
    int len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && end - p >= len;
    for (int i = 1; ok && i < len; ++i) ok = (p[i] >> 6) == 2;
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
    p += len;
  }
  return out;
}

// Whether the first character of `s` (UTF-8) is an upper-case letter.
bool startsUpper(std::string_view s) {
  if (s.empty()) return false;
  auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return b >= 'A' && b <= 'Z';
  std::mbstate_t st{};
  wchar_t wc = 0;
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return false;
  locale_t old = uselocale(utf8);
  std::size_t r = std::mbrtowc(&wc, s.data(), s.size(), &st);
  bool upper = r != static_cast<std::size_t>(-1) && r != static_cast<std::size_t>(-2) &&
               (iswupper_l(static_cast<wint_t>(wc), utf8) != 0 ||
                // Title-case letters (Lt) count as upper case too.
                (towupper_l(static_cast<wint_t>(wc), utf8) != static_cast<wint_t>(wc) &&
                 towlower_l(static_cast<wint_t>(wc), utf8) != static_cast<wint_t>(wc)));
  uselocale(old);
  return upper;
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

ConNames parseConDescription(std::string_view text) {
  auto whole = [&] { return ConNames{"", "", std::string(text)}; };
  auto colon = text.find(':');
  std::string_view pkg = text.substr(0, colon);
  if (pkg.empty()) return whole();
  std::string_view rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  // The module is every leading upper-case component that a "." ends; the
  // rest is the name (as parseModOcc splits it, without the list).
  std::string modl;
  std::string_view occ;
  for (;;) {
    if (rest.empty() || !startsUpper(rest)) { occ = rest; break; }
    auto dot = rest.find('.');
    if (dot == std::string_view::npos) { occ = rest; break; }
    if (!modl.empty()) modl += '.';
    modl += rest.substr(0, dot);
    rest.remove_prefix(dot + 1);
  }
  if (modl.empty() || occ.empty()) return whole();
  return {std::string(pkg), std::move(modl), std::string(occ)};
}

ConNames dataConNames(const void* infoTable) {
  const auto* a = static_cast<const std::byte*>(infoTable);
  std::int32_t d;
  std::memcpy(&d, a - 8, 4);
  std::string_view text(reinterpret_cast<const char*>(a + 16 + d));
  if (validUtf8(text)) return parseConDescription(text);
  return parseConDescription(sanitizeUtf8(text));
}

GenClosure<Box> getBoxedClosureData(const Box& b) {
  rt::Unpacked u = rt::unpackClosure(b.ref);
  std::uint32_t type;
  std::memcpy(&type, u.infoTable + 8, 4);
  ClosureType k = toClosureType(type);  // fails at once above 65
  StgInfoTable info = info_table::peekItbl(u.infoTable);
  info.tipe = k;
  if (k == ClosureType::TSO || k == ClosureType::STACK) return UnsupportedClosure<Box>{info};
  std::vector<Box> ptrs;
  ptrs.reserve(u.ptrs.size());
  for (rt::HeapRef r : u.ptrs) ptrs.push_back(Box{r});
  const std::byte* table = u.infoTable;
  return getClosureDataFromHeapRepPrim<Box>([table] { return dataConNames(table); }, ProfReader{}, info, u.heapRep,
                                            std::move(ptrs));
}

}  // namespace tolmer
