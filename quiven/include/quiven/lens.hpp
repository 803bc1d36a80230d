#pragma once
// Record-access pairs: read and replace one field of an immutable record.
//
//   quiven::Lens<Program, std::vector<std::string>> flags = quiven::fieldLens(&Program::prgFlags);
//   Program p2 = quiven::appendVia(flags, std::string("-O2"), p);   // flags ++ ["-O2"]
//   auto ccFlags = quiven::compose(_ccProgram, _prgFlags);          // Cc -> its flag list
//
// | operation            | result                                         |
// |----------------------|------------------------------------------------|
// | view(l, w)           | the part                                       |
// | set(l, p, w)         | w with the part replaced, all else unchanged   |
// | compose(a, b), a % b | view b (view a w); set writes the middle back  |
// | over(l, f, w)        | set(l, f(view(l, w)), w)                       |
// | appendVia(l, x, w)   | set(l, view(l, w) ++ [x], w): one element, last |
#include <functional>
#include <utility>

namespace quiven {

template <class Whole, class Part>
struct Lens {
  std::function<Part(const Whole&)> view;
  std::function<Whole(Part, const Whole&)> set;
};

// The lens on a data member.
template <class Whole, class Part>
Lens<Whole, Part> fieldLens(Part Whole::*member) {
  return Lens<Whole, Part>{
      [member](const Whole& w) { return w.*member; },
      [member](Part p, const Whole& w) {
        Whole copy = w;
        copy.*member = std::move(p);
        return copy;
      }};
}

template <class Whole, class Part>
Part view(const Lens<Whole, Part>& l, const Whole& w) {
  return l.view(w);
}

template <class Whole, class Part>
Whole set(const Lens<Whole, Part>& l, Part p, const Whole& w) {
  return l.set(std::move(p), w);
}

template <class Whole, class Middle, class Part>
Lens<Whole, Part> compose(Lens<Whole, Middle> outer, Lens<Middle, Part> inner) {
  return Lens<Whole, Part>{
      [outer, inner](const Whole& w) { return inner.view(outer.view(w)); },
      [outer, inner](Part p, const Whole& w) { return outer.set(inner.set(std::move(p), outer.view(w)), w); }};
}

template <class Whole, class Middle, class Part>
Lens<Whole, Part> operator%(Lens<Whole, Middle> outer, Lens<Middle, Part> inner) {
  return compose(std::move(outer), std::move(inner));
}

template <class Whole, class Part, class F>
Whole over(const Lens<Whole, Part>& l, F&& f, const Whole& w) {
  return l.set(std::invoke(std::forward<F>(f), l.view(w)), w);
}

// The part is a list: x appended at its end.
template <class Whole, class List>
Whole appendVia(const Lens<Whole, List>& l, typename List::value_type x, const Whole& w) {
  List list = l.view(w);
  list.push_back(std::move(x));
  return l.set(std::move(list), w);
}

}  // namespace quiven
