#pragma once
// The rules core: every path operation, written once over a rule set
// (`PosixRules<Ch>` or `WindowsRules<Ch>`, see rules.hpp).  The public modules
// are thin wrappers around instances of `Core`.
//
//   using Posix = locus::detail::Core<locus::detail::PosixRules<char>>;
//   Posix::splitExtension("d/r.log")     -> {"d/r", ".log"}     (views, no allocation)
//   Posix::combine("/d", "r.log")        -> "/d/r.log"          (one allocation)
//
// Splits and tests return views into their argument and allocate nothing.
// Operations that build a path describe the result as a short list of pieces
// and allocate it once.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "locus/detail/case_fold.hpp"
#include "locus/detail/rules.hpp"

namespace locus::detail {

// A result still in pieces: views into the arguments and into constants.
template <class Ch, std::size_t Capacity = 8>
class Pieces {
 public:
  using View = std::basic_string_view<Ch>;

  constexpr Pieces() = default;
  constexpr explicit Pieces(View v) { add(v); }

  constexpr void add(View v) {
    if (!v.empty()) part_[count_++] = v;
  }
  constexpr void add(const Pieces& other) {
    for (std::size_t i = 0; i < other.count_; ++i) part_[count_++] = other.part_[i];
  }
  constexpr bool empty() const { return count_ == 0; }
  constexpr std::size_t size() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count_; ++i) n += part_[i].size();
    return n;
  }
  constexpr Ch back() const { return part_[count_ - 1].back(); }
  constexpr Ch at(std::size_t i) const {
    for (std::size_t k = 0; k < count_; ++k) {
      if (i < part_[k].size()) return part_[k][i];
      i -= part_[k].size();
    }
    return Ch();
  }
  std::basic_string<Ch> str() const {
    std::basic_string<Ch> s;
    if (count_ == 1) return s.assign(part_[0]);
    s.reserve(size());
    for (std::size_t i = 0; i < count_; ++i) s.append(part_[i]);
    return s;
  }

 private:
  View part_[Capacity]{};
  std::size_t count_ = 0;
};

// Scratch space for intermediate strings: on the stack up to N elements.
template <class Ch, std::size_t N = 256>
class Scratch {
 public:
  using View = std::basic_string_view<Ch>;

  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  void push_back(Ch c) {
    if (!heap_ && size_ < N) {
      inline_[size_++] = c;
      return;
    }
    spill();
    big_.push_back(c);
  }
  void append(View v) {
    if (!heap_ && size_ + v.size() <= N) {
      v.copy(inline_ + size_, v.size());
      size_ += v.size();
      return;
    }
    spill();
    big_.append(v);
  }
  std::size_t size() const { return heap_ ? big_.size() : size_; }
  Ch back() const { return heap_ ? big_.back() : inline_[size_ - 1]; }
  View view() const { return heap_ ? View(big_) : View(inline_, size_); }

 private:
  void spill() {
    if (heap_) return;
    big_.reserve(2 * N);
    big_.assign(inline_, size_);
    heap_ = true;
  }
  Ch inline_[N];
  std::size_t size_ = 0;
  bool heap_ = false;
  std::basic_string<Ch> big_;
};

template <class Rules>
struct Core {
  using R = Rules;
  using Ch = typename Rules::Char;
  using View = std::basic_string_view<Ch>;
  using String = std::basic_string<Ch>;
  using Split = std::pair<View, View>;
  using P = Pieces<Ch>;

  static constexpr Ch separatorChars[1] = {Rules::separator};
  static constexpr Ch dotChars[2] = {Ch('.'), Ch('/')};  // "." and "./"
  static constexpr View separatorView() { return View(separatorChars, 1); }
  static constexpr View dot() { return View(dotChars, 1); }
  static constexpr View dotSlash() { return View(dotChars, 2); }

  static constexpr Split cut(View x, std::size_t n) { return {x.substr(0, n), x.substr(n)}; }
  static constexpr bool allSeparators(View x) {
    for (Ch c : x) {
      if (!Rules::isSeparator(c)) return false;
    }
    return true;
  }
  static constexpr bool endsWith(View x, View suffix) {
    return x.size() >= suffix.size() && x.substr(x.size() - suffix.size()) == suffix;
  }
  static constexpr bool isDot(View x) { return x.size() == 1 && is(x[0], '.'); }

  // --- separators -------------------------------------------------------

  static constexpr bool isPathSeparator(Ch c) { return Rules::isSeparator(c); }
  static constexpr bool isSearchPathSeparator(Ch c) { return Rules::isSearchPathSeparator(c); }
  static constexpr bool isExtSeparator(Ch c) { return is(c, '.'); }

  // --- search path ------------------------------------------------------

  static std::vector<String> splitSearchPath(View s) {
    std::vector<String> out;
    std::size_t start = 0;
    while (true) {
      std::size_t i = start;
      while (i < s.size() && !Rules::isSearchPathSeparator(s[i])) ++i;
      View entry = s.substr(start, i - start);
      if constexpr (Rules::windows) {
        if (!entry.empty()) {
          if (entry.size() >= 2 && is(entry.front(), '"') && is(entry.back(), '"')) {
            entry = entry.substr(1, entry.size() - 2);
          }
          out.emplace_back(entry);
        }
      } else {
        out.emplace_back(entry.empty() ? dot() : entry);
      }
      if (i == s.size()) break;
      start = i + 1;
    }
    return out;
  }

  // --- drives -----------------------------------------------------------

  static constexpr Split splitDrive(View x) { return cut(x, Rules::driveLength(x)); }
  static constexpr View takeDrive(View x) { return splitDrive(x).first; }
  static constexpr View dropDrive(View x) { return splitDrive(x).second; }
  static constexpr bool hasDrive(View x) { return Rules::driveLength(x) != 0; }
  static constexpr bool isDrive(View x) { return !x.empty() && Rules::driveLength(x) == x.size(); }
  static constexpr bool isRelativeDrive(View d) { return Rules::isRelativeDrive(d); }

  // Does joining a path after a ends with a separator of its own, or may a
  // follow on directly (Windows "C:" followed by "w" is "C:w")?
  template <class S>
  static constexpr bool joinsDirectly(const S& a, std::size_t size) {
    if (Rules::isSeparator(a.back())) return true;
    if constexpr (Rules::windows) {
      if (size == 2 && isDriveLetter(at(a, 0)) && is(at(a, 1), ':')) return true;
    }
    return false;
  }
  static constexpr Ch at(View v, std::size_t i) { return v[i]; }
  static constexpr Ch at(const P& p, std::size_t i) { return p.at(i); }

  static constexpr P joinDriveP(P a, const P& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (!joinsDirectly(a, a.size())) a.add(separatorView());
    a.add(b);
    return a;
  }
  static String joinDrive(View a, View b) { return joinDriveP(P(a), P(b)).str(); }

  // A second path that replaces the first when combined with it.
  static constexpr bool startsAbsolute(View b) {
    return !b.empty() && (Rules::isSeparator(b[0]) || Rules::startsWithLetterDrive(b));
  }
  static constexpr P combineP(View a, View b) {
    if (startsAbsolute(b)) return P(b);
    return joinDriveP(P(a), P(b));
  }
  static String combine(View a, View b) { return combineP(a, b).str(); }

  // --- file names and extensions ----------------------------------------

  static constexpr Split splitFileName_(View x) { return cut(x, Rules::directoryLength(x)); }
  static constexpr Split splitFileName(View x) {
    const std::size_t d = Rules::directoryLength(x);
    if (d == 0) return {dotSlash(), x};
    return cut(x, d);
  }
  static constexpr View takeFileName(View x) { return x.substr(Rules::directoryLength(x)); }
  static constexpr View dropFileName(View x) { return splitFileName(x).first; }
  static String replaceFileName(View x, View name) {
    return combineP(x.substr(0, Rules::directoryLength(x)), name).str();
  }
  static constexpr View takeDirectory(View x) {
    return dropTrailingPathSeparator(dropFileName(x));
  }
  static String replaceDirectory(View x, View dir) {
    return joinDriveP(P(dir), P(takeFileName(x))).str();
  }

  static constexpr Split splitExtension(View x) {
    if constexpr (Rules::windows) {
      // Found from the end of the whole path, not of the file name, so the
      // share name of an extended drive can carry an extension.
      std::size_t i = x.size();
      while (i > 0 && !is(x[i - 1], '.')) --i;
      if (i == 0) return {x, View()};
      const View nameDot = x.substr(0, i);
      if (Rules::driveLength(nameDot) == nameDot.size()) return {x, View()};
      for (Ch c : x.substr(i)) {
        if (Rules::isSeparator(c)) return {x, View()};
      }
      return cut(x, i - 1);
    } else {
      // The POSIX file name starts after the last separator, so one scan
      // from the end meets either the "." or the separator first.
      for (std::size_t i = x.size(); i > 0; --i) {
        if (is(x[i - 1], '.')) return cut(x, i - 1);
        if (Rules::isSeparator(x[i - 1])) break;
      }
      return {x, View()};
    }
  }
  static constexpr View takeExtension(View x) { return splitExtension(x).second; }
  static constexpr View dropExtension(View x) { return splitExtension(x).first; }

  static constexpr P addExtensionP(View x, View ext) {
    if (ext.empty()) return P(x);
    const auto [drive, rest] = splitDrive(x);
    P s(rest);
    if (!is(ext[0], '.')) s.add(dot());
    s.add(ext);
    return joinDriveP(P(drive), s);
  }
  static String addExtension(View x, View ext) { return addExtensionP(x, ext).str(); }
  static String replaceExtension(View x, View ext) {
    return addExtensionP(dropExtension(x), ext).str();
  }
  static constexpr bool hasExtension(View x) {
    for (Ch c : takeFileName(x)) {
      if (is(c, '.')) return true;
    }
    return false;
  }
  static constexpr Split splitExtensions(View x) {
    for (std::size_t i = Rules::directoryLength(x); i < x.size(); ++i) {
      if (is(x[i], '.')) return cut(x, i);
    }
    return {x, View()};
  }
  static constexpr View takeExtensions(View x) { return splitExtensions(x).second; }
  static constexpr View dropExtensions(View x) { return splitExtensions(x).first; }
  static String replaceExtensions(View x, View ext) {
    return addExtensionP(dropExtensions(x), ext).str();
  }
  // Length of the suffix that ext names ("." added in front when it lacks
  // one), when x ends with it.
  static constexpr std::optional<std::size_t> extensionSuffix(View ext, View x) {
    if (!ext.empty() && is(ext[0], '.')) {
      if (endsWith(x, ext)) return ext.size();
      return std::nullopt;
    }
    if (x.size() > ext.size() && endsWith(x, ext) && is(x[x.size() - ext.size() - 1], '.')) {
      return ext.size() + 1;
    }
    return std::nullopt;
  }
  static constexpr bool isExtensionOf(View ext, View x) {
    return extensionSuffix(ext, takeExtensions(x)).has_value();
  }
  static constexpr std::optional<View> stripExtension(View ext, View x) {
    if (ext.empty()) return x;
    if (auto n = extensionSuffix(ext, x)) return x.substr(0, x.size() - *n);
    return std::nullopt;
  }
  static constexpr View takeBaseName(View x) { return dropExtension(takeFileName(x)); }
  static String replaceBaseName(View x, View name) {
    return joinDriveP(P(x.substr(0, Rules::directoryLength(x))),
                      addExtensionP(name, takeExtension(x)))
        .str();
  }

  // --- elements ---------------------------------------------------------

  // Calls f on every element of x as splitPath gives them: the drive, then
  // each name with the separators that follow it.
  template <class F>
  static constexpr void forEachElement(View x, F&& f) {
    const std::size_t d = Rules::driveLength(x);
    if (d != 0) f(x.substr(0, d));
    std::size_t i = d;
    while (i < x.size()) {
      const std::size_t j = Rules::separatorRun(x, Rules::nextSeparator(x, i));
      f(x.substr(i, j - i));
      i = j;
    }
  }
  static constexpr std::size_t countElements(View x) {
    std::size_t n = 0;
    forEachElement(x, [&](View) { ++n; });
    return n;
  }
  static std::vector<View> splitPath(View x) {
    std::vector<View> out;
    forEachElement(x, [&](View e) { out.push_back(e); });
    return out;
  }
  static std::vector<View> splitDirectories(View x) {
    std::vector<View> out;
    forEachElement(x, [&](View e) { out.push_back(dropTrailingPathSeparator(e)); });
    return out;
  }

  // joinPath is a fold of combine from the right.  An element that starts
  // absolute makes every element before it vanish, so the result is the plain
  // join of the elements from the last such one on; empty elements vanish.
  template <class Range>
  static String joinPath(const Range& elements) {
    std::size_t start = 0, index = 0;
    for (const auto& e : elements) {
      if (startsAbsolute(View(e))) start = index;
      ++index;
    }
    std::size_t size = 0;
    index = 0;
    View previous;
    for (const auto& e : elements) {
      const View v(e);
      if (index++ < start || v.empty()) continue;
      if (!previous.empty() && !joinsDirectly(previous, previous.size())) ++size;
      size += v.size();
      previous = v;
    }
    String out;
    out.reserve(size);
    index = 0;
    previous = View();
    for (const auto& e : elements) {
      const View v(e);
      if (index++ < start || v.empty()) continue;
      if (!previous.empty() && !joinsDirectly(previous, previous.size())) {
        out.push_back(Rules::separator);
      }
      out.append(v);
      previous = v;
    }
    return out;
  }

  // --- trailing separators ----------------------------------------------

  static constexpr bool hasTrailingPathSeparator(View x) {
    return !x.empty() && Rules::isSeparator(x.back());
  }
  static String addTrailingPathSeparator(View x) {
    P p(x);
    if (!hasTrailingPathSeparator(x)) p.add(separatorView());
    return p.str();
  }
  static constexpr View dropTrailingPathSeparator(View x) {
    if (!hasTrailingPathSeparator(x) || isDrive(x)) return x;
    std::size_t n = x.size();
    while (n > 0 && Rules::isSeparator(x[n - 1])) --n;
    // A lone run of separators that is not a drive keeps its last one.
    if (n == 0) return x.substr(x.size() - 1);
    return x.substr(0, n);
  }

  // --- normalisation ----------------------------------------------------

  template <class Out>
  static void normaliseDriveInto(View d, Out& out) {
    if (d.empty()) return;
    if constexpr (Rules::windows) {
      if (auto l = Rules::readDriveLetter(d)) {
        out.push_back(static_cast<Ch>(upperAscii(d[0])));
        out.push_back(Ch(':'));
        if (*l > 2) out.push_back(Rules::separator);
        return;
      }
      for (Ch c : d) out.push_back(Rules::isSeparator(c) ? Rules::separator : c);
    } else {
      out.push_back(Rules::separator);
    }
  }
  static String normaliseDrive(View d) {
    String out;
    normaliseDriveInto(d, out);
    return out;
  }

  static constexpr bool isDirectoryPath(View pth) {
    if (pth.empty()) return false;
    if (Rules::isSeparator(pth.back())) return true;
    return pth.size() >= 2 && is(pth.back(), '.') && Rules::isSeparator(pth[pth.size() - 2]);
  }

  // The elements normalise keeps, in order, with the index of the last one
  // that starts absolute (everything before it is dropped by the join).
  template <class F>
  static constexpr void forEachNormalElement(View pth, F&& f) {
    bool first = true;
    forEachElement(pth, [&](View raw) {
      View e = dropTrailingPathSeparator(raw);
      if (first && allSeparators(e)) e = separatorView();
      first = false;
      if (!isDot(e)) f(e);
    });
  }

  // The parts of the normal form of a path: its drive, and the elements the
  // join keeps (from the last one that starts absolute).
  struct NormalForm {
    View drive, path;
    union {  // filled as elements are found, never read beyond them
      View inline_[24];
    };
    std::vector<View> more;
    std::size_t count = 0, start = 0;

    explicit NormalForm(View x) {
      const auto [d, p] = splitDrive(x);
      drive = d, path = p;
      forEachNormalElement(path, [&](View e) {
        if (startsAbsolute(e)) start = count;
        if (count < std::size(inline_)) {
          inline_[count] = e;
        } else {
          if (more.empty()) more.assign(inline_, inline_ + count);
          more.push_back(e);
        }
        ++count;
      });
    }
    View element(std::size_t i) const { return more.empty() ? inline_[i] : more[i]; }

    template <class Out>
    void writeTo(Out& out) const {
      normaliseDriveInto(drive, out);
      if (count == 0) {
        // No element survives; only the drive, or "." for nothing at all.
        if (drive.empty()) out.push_back(Ch('.'));
      } else {
        if (!drive.empty() && !joinsDirectly(drive, drive.size())) {
          out.push_back(Rules::separator);
        }
        for (std::size_t i = start; i < count; ++i) {
          if (i != start) {
            const View previous = element(i - 1);
            if (!joinsDirectly(previous, previous.size())) out.push_back(Rules::separator);
          }
          out.append(element(i));
        }
      }
      if (isDirectoryPath(path) && !Rules::isSeparator(out.back()) &&
          !Rules::isRelativeDrive(drive)) {
        out.push_back(Rules::separator);
      }
    }
  };

  template <class Out>
  static void normaliseInto(View x, Out& out) {
    NormalForm(x).writeTo(out);
  }

  // Measures what a NormalForm writes, so that the result is allocated once
  // at its exact size and then filled without further checks.
  struct Counter {
    std::size_t n = 0;
    Ch last{};
    void push_back(Ch c) { ++n, last = c; }
    void append(View v) {
      if (!v.empty()) n += v.size(), last = v.back();
    }
    Ch back() const { return last; }
  };
  struct Filler {
    Ch* p;
    void push_back(Ch c) { *p++ = c; }
    void append(View v) { p = std::copy(v.begin(), v.end(), p); }
    Ch back() const { return p[-1]; }
  };
  static String normalise(View x) {
    const NormalForm form(x);
    Counter count;
    form.writeTo(count);
    String out(count.n, Ch());
    Filler fill{out.data()};
    form.writeTo(fill);
    return out;
  }

  // --- comparison and relative paths --------------------------------------

  // The names of a path without drive that does not start with a separator,
  // "." skipped; an empty view once they run out.
  struct NameCursor {
    View s;
    std::size_t i = 0;
    constexpr View next() {
      while (i < s.size()) {
        const std::size_t j = Rules::nextSeparator(s, i);
        const View name = s.substr(i, j - i);
        i = Rules::separatorRun(s, j);
        if (!isDot(name)) return name;
      }
      return View();
    }
  };

  static bool foldedEqual(View a, View b) {
    if (a == b) return true;
    bool ascii = a.size() == b.size();
    for (std::size_t i = 0; ascii && i < a.size(); ++i) {
      ascii = code(a[i]) < 0x80 && code(b[i]) < 0x80;
    }
    if (ascii) {
      for (std::size_t i = 0; i < a.size(); ++i) {
        if ((code(a[i]) | (isDriveLetter(a[i]) ? 0x20 : 0)) !=
            (code(b[i]) | (isDriveLetter(b[i]) ? 0x20 : 0))) {
          return false;
        }
      }
      return true;
    }
    Scratch<Ch> fa, fb;
    CaseFold<Ch>::lowerInto(a, fa);
    CaseFold<Ch>::lowerInto(b, fb);
    return fa.view() == fb.view();
  }

  // Windows paths of the common shape (a drive that reads back the same once
  // normalised, no ":" after it, at least one name) normalise to their drive,
  // a "\" when rooted, and their names other than "." joined by "\"; that
  // form is never a drive, so its trailing separator always goes.  They
  // compare part by part, without building the form.  Other shapes give no
  // answer here.
  static std::optional<bool> equalCommonPaths(View a, View b) {
    struct Shape {
      View drive;
      bool letter;
      bool rooted;
      NameCursor names;
    };
    auto shape = [](View x) -> std::optional<Shape> {
      const std::size_t dl = Rules::driveLength(x);
      const View drive = x.substr(0, dl), rest = x.substr(dl);
      bool letter = false;
      if constexpr (Rules::windows) {
        letter = Rules::readDriveLetter(drive).has_value();
        // A share named "?" could read as an extended drive once names
        // follow it, and an extended drive not closed by a separator gains
        // one: both are left to the full comparison.
        if (dl != 0 && !letter &&
            (!Rules::isSeparator(drive.back()) ||
             (!Rules::readDriveUNC(drive) && drive.size() > 2 && is(drive[2], '?')))) {
          return std::nullopt;
        }
      }
      if (rest.find(Ch(':')) != View::npos) return std::nullopt;
      const std::size_t lead = Rules::separatorRun(rest, 0);
      return Shape{drive, letter, lead != 0, NameCursor{rest, lead}};
    };
    auto sa = shape(a), sb = shape(b);
    if (!sa || !sb) return std::nullopt;
    View na = sa->names.next(), nb = sb->names.next();
    if (na.empty() || nb.empty()) return std::nullopt;
    if (sa->rooted != sb->rooted || sa->letter != sb->letter ||
        sa->drive.empty() != sb->drive.empty()) {
      return false;
    }
    if (sa->letter) {
      if ((code(sa->drive[0]) | 0x20) != (code(sb->drive[0]) | 0x20) ||
          (sa->drive.size() > 2) != (sb->drive.size() > 2)) {
        return false;
      }
    } else if (!sa->drive.empty()) {
      // Separators are all one; ASCII compares without case; anything else
      // is left to the full comparison.
      const View da = sa->drive, db = sb->drive;
      for (std::size_t i = 0; i < da.size() || i < db.size(); ++i) {
        if (i == da.size() || i == db.size() || code(da[i]) >= 0x80 || code(db[i]) >= 0x80) {
          return std::nullopt;
        }
        const bool sepA = Rules::isSeparator(da[i]), sepB = Rules::isSeparator(db[i]);
        if (sepA != sepB) return false;
        if (!sepA && (code(da[i]) | (isDriveLetter(da[i]) ? 0x20 : 0)) !=
                         (code(db[i]) | (isDriveLetter(db[i]) ? 0x20 : 0))) {
          return false;
        }
      }
    }
    while (true) {
      if (!foldedEqual(na, nb)) return false;
      if (na.empty()) return true;
      na = sa->names.next();
      nb = sb->names.next();
    }
  }

  // The form equalLocus compares: normalised, folded, trailing separator off.
  template <class Out>
  static View comparable(View x, Out& normal, Out& folded) {
    normaliseInto(x, normal);
    if constexpr (Rules::windows) {
      CaseFold<Ch>::lowerInto(normal.view(), folded);
      return dropTrailingPathSeparator(folded.view());
    } else {
      return dropTrailingPathSeparator(normal.view());
    }
  }
  static bool equalLocus(View a, View b) {
    if (a == b) return true;
    if constexpr (!Rules::windows) {
      // Without folding, the compared form is the drive ("/" or nothing) and
      // the names other than "." joined by single separators, so comparing
      // those name by name gives the same answer without building anything.
      if (hasDrive(a) != hasDrive(b)) return false;
      NameCursor ca{dropDrive(a)}, cb{dropDrive(b)};
      while (true) {
        const View na = ca.next(), nb = cb.next();
        if (na != nb) return false;
        if (na.empty()) return true;
      }
    } else {
      if (auto quick = equalCommonPaths(a, b)) return *quick;
    }
    Scratch<Ch> na, fa, nb, fb;
    return comparable(a, na, fa) == comparable(b, nb, fb);
  }

  static constexpr bool rootedWithoutDrive(View p) {
    return !p.empty() && Rules::isSeparator(p[0]) && !hasDrive(p);
  }
  template <class Out>
  static void takeAbsInto(View p, Out& out) {
    if (rootedWithoutDrive(p)) {
      out.push_back(Rules::separator);
      return;
    }
    const View d = takeDrive(p);
    if constexpr (Rules::windows) {
      Scratch<Ch> unified;
      for (Ch c : d) unified.push_back(Rules::isSeparator(c) ? Rules::separator : c);
      CaseFold<Ch>::lowerInto(unified.view(), out);
    } else {
      for (Ch c : d) out.push_back(Rules::isSeparator(c) ? Rules::separator : c);
    }
  }
  static String takeAbs(View p) {
    String out;
    takeAbsInto(p, out);
    return out;
  }
  static constexpr View dropAbs(View p) {
    return rootedWithoutDrive(p) ? p.substr(1) : dropDrive(p);
  }
  static constexpr Split firstElement(View s) {
    s = s.substr(Rules::separatorRun(s, 0));
    const std::size_t i = Rules::nextSeparator(s, 0);
    const View tail = s.substr(i);
    return {s.substr(0, i), tail.substr(Rules::separatorRun(tail, 0))};
  }
  // equalLocus of two single names (no separators in them).  Under POSIX
  // rules a name is its own normal form, except that "" and "." both
  // normalise to ".".
  static bool equalElements(View a, View b) {
    if constexpr (Rules::windows) {
      return equalLocus(a, b);
    } else {
      return a == b || ((a.empty() || isDot(a)) && (b.empty() || isDot(b)));
    }
  }
  static View makeRelative(View root, View path) {
    if (equalLocus(root, path)) return dot();
    {
      Scratch<Ch> a, b;
      takeAbsInto(root, a);
      takeAbsInto(path, b);
      if (a.view() != b.view()) return path;
    }
    View r = dropAbs(root), q = dropAbs(path);
    while (!r.empty()) {
      const auto [r1, r2] = firstElement(r);
      const auto [q1, q2] = firstElement(q);
      if (!equalElements(r1, q1)) return path;
      r = r2;
      q = q2;
    }
    return q.substr(Rules::separatorRun(q, 0));
  }

  static constexpr bool isRelative(View x) {
    const View d = takeDrive(x);
    return d.empty() || Rules::isRelativeDrive(d);
  }
  static constexpr bool isAbsolute(View x) { return !isRelative(x); }

  // --- validity -----------------------------------------------------------

  static constexpr std::string_view deviceNames[] = {
      "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2", "COM3",
      "COM4", "COM5", "COM6", "COM7", "COM8",   "COM9", "LPT1", "LPT2",
      "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",   "LPT8", "LPT9"};

  static constexpr bool isReserved(Ch c) {
    const auto v = code(c);
    return v < 32 || v == '"' || v == '*' || v == ':' || v == '<' || v == '>' || v == '?' ||
           v == '|';
  }
  static constexpr View trimTrailingSpaces(View n) {
    while (!n.empty() && is(n.back(), ' ')) n.remove_suffix(1);
    return n;
  }
  // Is n, upper-cased, one of the reserved device names?
  static constexpr bool isDeviceName(View n) {
    for (std::string_view name : deviceNames) {
      if (n.size() != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < n.size() && same; ++i) {
        same = upperAscii(n[i]) == static_cast<unsigned char>(name[i]);
      }
      if (same) return true;
    }
    return false;
  }
  static constexpr bool namesDevice(View element) {
    return isDeviceName(
        trimTrailingSpaces(splitExtensions(dropTrailingPathSeparator(element)).first));
  }
  static constexpr bool holdsNul(View x) {
    for (Ch c : x) {
      if (code(c) == 0) return true;
    }
    return false;
  }

  static constexpr bool isValid(View x) {
    if (x.empty() || holdsNul(x)) return false;
    if constexpr (Rules::windows) {
      const auto [x1, x2] = splitDrive(x);
      for (Ch c : x2) {
        if (isReserved(c)) return false;
      }
      bool device = false;
      forEachElement(x2, [&](View e) { device = device || namesDevice(e); });
      if (device) return false;
      if (Rules::readDriveShare(x1) && allSeparators(x1)) return false;
      if (Rules::readDriveUNC(x1) && !Rules::isSeparator(x1.back())) return false;
    }
    return true;
  }

  static String makeValid(View x) {
    if (x.empty()) return String(1, Ch('_'));
    if constexpr (Rules::windows) {
      const auto [drv, pth] = splitDrive(x);
      if (Rules::readDriveShare(drv) && allSeparators(drv)) {
        String out(drv.substr(0, 2));
        for (char c : std::string_view("drive")) out.push_back(Ch(c));
        return out;
      }
      if (Rules::readDriveUNC(drv) && !Rules::isSeparator(drv.back())) {
        return makeValid(P(drv).str() + Rules::separator + String(pth));
      }
      String p(pth);
      for (Ch& c : p) {
        if (isReserved(c)) c = Ch('_');
      }
      std::vector<String> elements;
      forEachElement(p, [&](View e) {
        const std::size_t i = Rules::nextSeparator(e, 0);
        const View a = e.substr(0, i), b = e.substr(i);
        const auto [n, ext] = splitExtensions(a);
        if (!isDeviceName(trimTrailingSpaces(n))) {
          elements.emplace_back(e);
          return;
        }
        const String renamed = P(n).str() + Ch('_');
        elements.push_back(addExtension(renamed, ext) + String(b));
      });
      return joinDrive(drv, joinPath(elements));
    } else {
      String out(x);
      for (Ch& c : out) {
        if (code(c) == 0) c = Ch('_');
      }
      return out;
    }
  }
};

}  // namespace locus::detail
