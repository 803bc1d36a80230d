#pragma once
// The XHTML 1.0 DTDs as installed by the README's commands, read with libxml2.
#include <set>
#include <string>

namespace vellum::test {

inline const std::string dtdDirectory = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-xhtml1-20020801";

struct DtdNames {
  std::set<std::string> elements;
  std::set<std::string> attributes;  // declared on any element
};

// The element and attribute names that the DTD file declares; throws when
// the file cannot be read.
DtdNames readDtd(const std::string& file);

}  // namespace vellum::test
