/*
 * Flattens a fixed sequence of Core calls on x and y into one vector of owned strings, so two
 * instances can be compared index by index. Lists add one entry per element and an absent optional
 * adds none, so the length depends on the results. A caller must therefore compare the sizes
 * before the entries. The order of the calls fixes what each index means.
 */
#pragma once
// Runs every operation of a rules-core instance on one or two paths and
// collects the results as strings, so that instances over different element
// types can be compared result by result.
#include <string>
#include <string_view>
#include <vector>

#include "locus/detail/core.hpp"

namespace locus::test {

template <class Core>
std::vector<typename Core::String> everyOperation(typename Core::View x, typename Core::View y) {
  using S = typename Core::String;
  using Ch = typename Core::Ch;
  std::vector<S> out;
  // S(v) makes an owned string, so results that are views into x, y or a temporary can be kept.
  auto put = [&](auto v) { out.push_back(S(v)); };
  auto flag = [&](bool b) { out.push_back(S(1, Ch(b ? 'T' : 'F'))); };
  auto pair = [&](auto p) {
    put(p.first);
    put(p.second);
  };
  for (auto& e : Core::splitSearchPath(x)) put(e);
  pair(Core::splitExtension(x));
  pair(Core::splitExtensions(x));
  pair(Core::splitFileName(x));
  pair(Core::splitFileName_(x));
  pair(Core::splitDrive(x));
  put(Core::replaceExtension(x, y));
  put(Core::addExtension(x, y));
  put(Core::replaceExtensions(x, y));
  flag(Core::hasExtension(x));
  // The extension comes first here, so y is the extension and x the path.
  flag(Core::isExtensionOf(y, x));
  const auto stripped = Core::stripExtension(y, x);
  flag(stripped.has_value());
  // The flag pushed just before tells an absent result from an empty one.
  if (stripped) put(*stripped);
  put(Core::takeBaseName(x));
  put(Core::replaceBaseName(x, y));
  put(Core::takeDirectory(x));
  put(Core::replaceDirectory(x, y));
  put(Core::replaceFileName(x, y));
  put(Core::combine(x, y));
  put(Core::joinDrive(x, y));
  for (auto e : Core::splitPath(x)) put(e);
  for (auto e : Core::splitDirectories(x)) put(e);
  put(Core::joinPath(Core::splitPath(x)));
  flag(Core::hasDrive(x));
  flag(Core::isDrive(x));
  flag(Core::hasTrailingPathSeparator(x));
  put(Core::addTrailingPathSeparator(x));
  put(Core::dropTrailingPathSeparator(x));
  put(Core::normalise(x));
  flag(Core::equalLocus(x, y));
  put(Core::makeRelative(x, y));
  put(Core::takeAbs(x));
  put(Core::dropAbs(x));
  flag(Core::isRelative(x));
  flag(Core::isValid(x));
  put(Core::makeValid(x));
  return out;
}

}  // namespace locus::test
