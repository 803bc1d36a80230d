#include "tolmer/prof_info.hpp"

namespace tolmer {

// The records link to each other without bound, so all three go through the
// chain walkers of record.hpp rather than field-by-field recursion.
bool operator==(const CostCentre& a, const CostCentre& b) { return record::equalChain(a, b); }
std::strong_ordering operator<=>(const CostCentre& a, const CostCentre& b) { return record::compareChain(a, b); }
bool operator==(const IndexTable& a, const IndexTable& b) { return record::equalChain(a, b); }
std::strong_ordering operator<=>(const IndexTable& a, const IndexTable& b) { return record::compareChain(a, b); }
bool operator==(const CostCentreStack& a, const CostCentreStack& b) { return record::equalChain(a, b); }
std::strong_ordering operator<=>(const CostCentreStack& a, const CostCentreStack& b) {
  return record::compareChain(a, b);
}

void showsPrec(std::string& out, int prec, const CostCentre& r) { record::showChain(out, prec, r); }
void showsPrec(std::string& out, int prec, const IndexTable& r) { record::showChain(out, prec, r); }
void showsPrec(std::string& out, int prec, const CostCentreStack& r) { record::showChain(out, prec, r); }

}  // namespace tolmer
