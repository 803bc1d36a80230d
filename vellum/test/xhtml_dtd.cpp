/*
 * Parses a DTD with libxml2 and walks its top-level declarations, copying element and attribute
 * names into two sets.
 */
#include "xhtml_dtd.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <stdexcept>

namespace vellum::test {

DtdNames readDtd(const std::string& file) {
  const std::string path = dtdDirectory + "/" + file;
  xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(path.c_str()));
  if (!dtd) throw std::runtime_error("cannot read " + path + " (install w3c-sgml-lib)");
  DtdNames out;
  for (xmlNodePtr n = dtd->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_DECL) {
      out.elements.insert(reinterpret_cast<const char*>(n->name));
    } else if (n->type == XML_ATTRIBUTE_DECL) {
      // The same name declared on several elements, such as class, collapses to one entry.
      out.attributes.insert(reinterpret_cast<const char*>(n->name));
    }
  }
  // Frees the name strings too, so it must follow the loop that copies them.
  xmlFreeDtd(dtd);
  return out;
}

}  // namespace vellum::test
