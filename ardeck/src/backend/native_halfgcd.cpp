// Euclid's algorithm by halves.  The steps that take a pair of n words down
// to about n/2 words are found from its leading n/2 words alone, recursively:
// the steps of the leading words' pair are mostly the whole pair's, and the
// last few that are not show when the whole pair is transformed (a remainder
// comes out negative or out of order) and are taken back one at a time.  So
// every step is one of Euclid's own on the whole numbers, and the remainders,
// their index and the cofactors are exactly those of the word loop.
//
// A matrix M of k steps with quotients q1 .. qk >= 1 is the product of
// [[q, 1], [1, 0]]; (u, v) = M (x, y) and det M = (-1)^k.  Any such M with
// x > y > 0 is the beginning of Euclid's algorithm on (u, v): the continued
// fraction of u / v is then q1 .. qk followed by that of x / y > 1.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "backend/native_gcd.hpp"

namespace ardeck::backend::native {

using namespace kernel;

namespace {

// Numbers as word vectors without leading zero words.
using Nat = std::vector<Word>;

void trim(Nat& x) noexcept {
  while (!x.empty() && x.back() == 0) x.pop_back();
}

Nat natOf(const Word* p, std::size_t n) {
  Nat x(p, p + n);
  trim(x);
  return x;
}

// The words of x from word p upward, that is x >> 64 p.
Nat above(const Nat& x, std::size_t p) { return x.size() > p ? Nat(x.begin() + static_cast<std::ptrdiff_t>(p), x.end()) : Nat(); }

// x B^p.
Nat shiftedUp(const Nat& x, std::size_t p) {
  if (x.empty()) return {};
  Nat r(p + x.size(), 0);
  std::memcpy(r.data() + p, x.data(), x.size() * 8);
  return r;
}

int compare(const Nat& a, const Nat& b) noexcept {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return cmp_n(a.data(), b.data(), a.size());
}

Nat mul(const Nat& a, const Nat& b) {
  if (a.empty() || b.empty()) return {};
  Nat r(a.size() + b.size());
  mulWords(r.data(), a.data(), a.size(), b.data(), b.size());
  trim(r);
  return r;
}

Nat add(const Nat& a, const Nat& b) {
  const Nat& x = a.size() >= b.size() ? a : b;
  const Nat& y = a.size() >= b.size() ? b : a;
  Nat r(x.size() + 1);
  Word c = add_n(r.data(), x.data(), y.data(), y.size());
  r[x.size()] = add_1(r.data() + y.size(), x.data() + y.size(), x.size() - y.size(), c);
  trim(r);
  return r;
}

// a - b for a >= b.
Nat sub(const Nat& a, const Nat& b) {
  Nat r(a.size());
  Word c = sub_n(r.data(), a.data(), b.data(), b.size());
  (void)sub_1(r.data() + b.size(), a.data() + b.size(), a.size() - b.size(), c);
  trim(r);
  return r;
}

// floor(a / b), b != 0.
Nat quotient(const Nat& a, const Nat& b) {
  if (compare(a, b) < 0) return {};
  Nat q(a.size() - b.size() + 1);
  Scratch work(a.size() + 1 + b.size());
  (void)divrem(q.data(), nullptr, a.data(), a.size(), b.data(), b.size(), work.get());
  trim(q);
  return q;
}

// A signed number: its magnitude and whether it is negative.
struct Signed {
  Nat mag;
  bool neg = false;
};

Signed difference(const Nat& p, const Nat& q) {
  if (compare(p, q) >= 0) return {sub(p, q), false};
  return {sub(q, p), true};
}

Signed plus(const Signed& x, const Signed& y) {
  if (x.neg == y.neg) return {add(x.mag, y.mag), x.neg};
  Signed d = difference(x.mag, y.mag);
  if (x.neg) d.neg = !d.neg;
  if (d.mag.empty()) d.neg = false;
  return d;
}

struct Matrix {
  Nat m11{1}, m12, m21, m22{1};
  std::size_t steps = 0;
};

// M N: the steps of M, then those of N.
Matrix product(const Matrix& m, const Matrix& n) {
  if (m.steps == 0) return n;
  if (n.steps == 0) return m;
  Matrix r;
  r.m11 = add(mul(m.m11, n.m11), mul(m.m12, n.m21));
  r.m12 = add(mul(m.m11, n.m12), mul(m.m12, n.m22));
  r.m21 = add(mul(m.m21, n.m11), mul(m.m22, n.m21));
  r.m22 = add(mul(m.m21, n.m12), mul(m.m22, n.m22));
  r.steps = m.steps + n.steps;
  return r;
}

// M [[q, 1], [1, 0]]: one more step, of quotient q.
void appendStep(Matrix& m, const Nat& q) {
  Nat n11 = add(mul(m.m11, q), m.m12), n21 = add(mul(m.m21, q), m.m22);
  m.m12 = std::exchange(m.m11, std::move(n11));
  m.m22 = std::exchange(m.m21, std::move(n21));
  ++m.steps;
}

// Both rows of M times the forward matrix [[d, b], [c, a]] of a Lehmer step
// whose inverse has the magnitudes a .. d.
void appendLehmer(Matrix& m, const LehmerMatrix& l) {
  auto row = [&](Nat& x, Nat& y) {
    std::size_t n = std::max(x.size(), y.size());
    x.resize(n + 1, 0);
    y.resize(n + 1, 0);
    applyMatrixAdd(x.data(), y.data(), n, l.d, l.c, l.b, l.a);
    trim(x);
    trim(y);
  };
  row(m.m11, m.m12);
  row(m.m21, m.m22);
  m.steps += l.steps;
}

// The quotient of M's last step, from its first row p_k = q_k p_(k-1) +
// p_(k-2), where p_(k-2) < p_(k-1) from the third step on.
Nat lastQuotient(const Matrix& m) {
  if (m.steps == 1) return m.m11;
  if (m.steps == 2) return m.m21;
  return quotient(m.m11, m.m12);
}

// One Euclid step on (u, v), u >= v > 0, as a matrix.
Matrix divisionStep(Nat& u, Nat& v) {
  Nat q(u.size() - v.size() + 1), r(v.size());
  Scratch work(u.size() + 1 + v.size());
  r.resize(divrem(q.data(), r.data(), u.data(), u.size(), v.data(), v.size(), work.get()));
  trim(q);
  Matrix m;
  appendStep(m, q);
  u = std::exchange(v, std::move(r));
  return m;
}

// Lehmer's steps on the whole pair until v has at most s words, never past
// that point: the floor keeps each batch of steps above it, and the step that
// crosses it is a division.
void lehmerUntil(Nat& u, Nat& v, std::size_t s, Matrix& m) {
  while (v.size() > s) {
    std::size_t nu = u.size();
    std::size_t shift = leadingShift(u.data(), nu);
    // u has more than s words, so the bound 2^(64 s) is below its top 124 bits.
    u128 floor = 64 * s >= shift ? static_cast<u128>(1) << (64 * s - shift) : 1;
    LehmerMatrix l = lehmerSteps(bitsAt(u.data(), nu, shift), bitsAt(v.data(), v.size(), shift), floor);
    if (l.steps == 0) {
      m = product(m, divisionStep(u, v));
      continue;
    }
    v.resize(nu, 0);
    if (applyLehmer(u.data(), v.data(), nu, l)) std::swap(u, v);
    trim(u);
    trim(v);
    appendLehmer(m, l);
  }
}

Matrix halfSteps(Nat& u, Nat& v, std::size_t s);

// Below this many words to remove, the steps come from Lehmer's method.
constexpr std::size_t kHalfBase = 40;

// Some of Euclid's steps on (u, v), u > v, v of more than s words, taking it
// no further than the first remainder of at most s words: the steps of the
// leading n1 words, those of them that hold for the whole pair, or one
// division when none do.
Matrix reduceOnce(Nat& u, Nat& v, std::size_t s, std::size_t n1) {
  std::size_t p = u.size() - n1;
  Nat ut = above(u, p), vt = above(v, p);
  trim(vt);
  // The leading pair goes down to s1 words, which puts the whole pair's
  // remainders near s + 1 words, but never below half its length: its
  // matrix entries then stay a word or more below its remainders.
  std::size_t s1 = std::max(s + 1 > p ? s + 1 - p : 0, n1 / 2 + 1);
  Matrix m;
  if (compare(ut, vt) > 0) m = halfSteps(ut, vt, s1);
  if (m.steps != 0) {
    // (x, y) = M^-1 (u, v) = (-1)^k (m22 u - m12 v, m11 v - m21 u); of the
    // leading words' part M^-1 has given (ut, vt) already, so only the low
    // p words are multiplied.
    Nat ul = natOf(u.data(), p), vl = natOf(v.data(), std::min(p, v.size()));
    Signed x = difference(mul(m.m22, ul), mul(m.m12, vl));
    Signed y = difference(mul(m.m11, vl), mul(m.m21, ul));
    if (m.steps % 2 == 1) {
      x.neg = !x.neg && !x.mag.empty();
      y.neg = !y.neg && !y.mag.empty();
    }
    x = plus(Signed{shiftedUp(ut, p), false}, x);
    y = plus(Signed{shiftedUp(vt, p), false}, y);
    // y = 0 is left to a division: after a last quotient of 1 it would
    // stand for Euclid's step of quotient q(k-1) + 1 instead.
    auto holds = [&] { return !x.neg && !y.neg && !y.mag.empty() && compare(x.mag, y.mag) > 0 && x.mag.size() > s; };
    while (m.steps != 0 && !holds()) {
      // Take the last step back: M = M' [[q, 1], [1, 0]], (x, y) = (q x + y, x).
      Nat q = lastQuotient(m);
      Nat n12 = sub(m.m11, mul(q, m.m12)), n22 = sub(m.m21, mul(q, m.m22));
      m.m11 = std::exchange(m.m12, std::move(n12));
      m.m21 = std::exchange(m.m22, std::move(n22));
      --m.steps;
      Signed qx{mul(q, x.mag), x.neg && !x.mag.empty()};
      Signed nx = plus(qx, y);
      y = std::move(x);
      x = std::move(nx);
    }
    if (m.steps != 0) {
      u = std::move(x.mag);
      v = std::move(y.mag);
      return m;
    }
  }
  return divisionStep(u, v);
}

// Euclid's steps on (u, v), u > v, up to the first remainder of at most s
// words, as one matrix; (u, v) becomes the pair there.
Matrix halfSteps(Nat& u, Nat& v, std::size_t s) {
  Matrix m;
  const std::size_t n = u.size();
  while (v.size() > s) {
    std::size_t remove = u.size() - s;
    if (remove <= kHalfBase) {
      lehmerUntil(u, v, s, m);
      break;
    }
    // Half of the words left to remove from the leading 2 (u - s) words,
    // but from no more than half of the pair the call started with.
    m = product(m, reduceOnce(u, v, s, std::min(2 * remove, n / 2)));
  }
  return m;
}

}  // namespace

void EuclidWords::runByHalves() {
  Nat u = natOf(u_, nu_), v = natOf(v_, nv_), su, sv;
  if (cofactor_) {
    su = natOf(su_, nsu_);
    sv = natOf(sv_, nsv_);
  }
  while (v.size() >= halvesWords) {
    // The steps of the leading half take the pair down by about a quarter.
    Matrix m = reduceOnce(u, v, 0, u.size() / 2);
    index_ += m.steps;
    if (cofactor_) {
      // The magnitudes of (-1)^k [[m22, -m12], [-m21, m11]] (su, sv), whose
      // terms have one sign.
      Nat nsu = add(mul(m.m22, su), mul(m.m12, sv));
      sv = add(mul(m.m21, su), mul(m.m11, sv));
      su = std::move(nsu);
    }
  }
  nu_ = u.size();
  nv_ = v.size();
  std::memcpy(u_, u.data(), nu_ * 8);
  std::memcpy(v_, v.data(), nv_ * 8);
  if (cofactor_) {
    nsu_ = su.size();
    nsv_ = sv.size();
    std::memcpy(su_, su.data(), nsu_ * 8);
    std::memcpy(sv_, sv.data(), nsv_ * 8);
  }
}

}  // namespace ardeck::backend::native
