#pragma once
// The closure model, whole: GenClosure (one heap object), GenStgStackClosure,
// GenStackFrame and GenStackField (a stack and its frames), over a reference
// type B, with Box as the decoders' reference, and the operations derived
// from the one field description of every alternative: display, mapping,
// folding, traversal and the generic view.
//
//   tolmer::GenClosure<tolmer::Box> c = tolmer::getBoxedClosureData(box);
//   tolmer::show(c);                       // "ConstrClosure {info = StgInfoTable {...}, ptrArgs = [0x4a10/1], ..."
//   tolmer::info(c).ptrs;                  // throws lumo::RecordFieldError("info") on an IntClosure
//   tolmer::toList(c);                     // the references, in declaration order
//
//   header                      what it holds
//   box.hpp                     Box, asBox, areBoxesEqual, closureSize
//   segment_list.hpp            SegmentList, the shared frame list of a stack
//   closure_alternatives.hpp    the alternatives, the sums and their display
//   closure_accessors.hpp       one accessor per field name
//   closure_folding.hpp         fmap, the folds, traverse, allClosures, from/to
#include "tolmer/box.hpp"
#include "tolmer/closure_accessors.hpp"
#include "tolmer/closure_alternatives.hpp"
#include "tolmer/closure_folding.hpp"
#include "tolmer/segment_list.hpp"
