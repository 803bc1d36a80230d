#pragma once
// Everything of Vellum: the document model, the renderers, the three document
// types with their vocabularies, tables, extras and debugging views.
//
//   #include <vellum/vellum.hpp>
//   using namespace vellum;
//   using namespace vellum::strict;
//   std::string page = renderHtml(body << (paragraph << "Hello, world"));
#include "vellum/block_table.hpp"
#include "vellum/debug.hpp"
#include "vellum/documents.hpp"
#include "vellum/extras.hpp"
#include "vellum/html.hpp"
#include "vellum/render.hpp"
#include "vellum/table.hpp"
#include "vellum/vocabulary.hpp"
