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

// Replaces every malformed UTF-8 sequence by U+FFFD.
std::string sanitizeUtf8(const char* s) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    unsigned char b = *p;
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = len > 0;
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
bool startsUpper(const std::string& s) {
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

ConNames parseConDescription(const std::string& s) {
  auto colon = s.find(':');
  std::string pkg = s.substr(0, colon);
  if (pkg.empty()) return {"", "", s};
  std::string rest = colon == std::string::npos ? std::string() : s.substr(colon + 1);
  auto [components, occ] = parseModOcc({}, rest);
  std::string modl;
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if (!modl.empty()) modl += '.';
    modl += *it;
  }
  if (modl.empty() || occ.empty()) return {"", "", s};
  return {pkg, modl, occ};
}

ConNames dataConNames(const void* infoTable) {
  const auto* a = static_cast<const std::byte*>(infoTable);
  std::int32_t d;
  std::memcpy(&d, a - 8, 4);
  return parseConDescription(sanitizeUtf8(reinterpret_cast<const char*>(a + 16 + d)));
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
                                            ptrs);
}

}  // namespace tolmer
