// Rendering a large table (a hundred thousand rows of eight cells) with each
// writer, beside a hand-written string builder that appends the same bytes:
// the floor that no tree renderer can beat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vellum/vellum.hpp"

namespace {

using namespace vellum;

constexpr int kRows = 100000;
constexpr int kCols = 8;

// Built on the first call and kept. Cell (r, c) is at r * kCols + c, so row 2, column 3 is index
// 19 and reads "r2c3". The texts hold only letters and digits, so the floor builders can append
// them without escaping.
const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> v;
    v.reserve(kRows * kCols);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) v.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    return v;
  }();
  return t;
}

// Built once, on the first call. The rendering benchmarks make that call before their timed loop,
// which keeps the building out of the measurement.
const Html& document() {
  static const Html doc = [] {
    std::vector<std::vector<Html>> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
      rows[r].reserve(kCols);
      for (int c = 0; c < kCols; ++c) rows[r].push_back(toHtml(texts()[r * kCols + c]));
    }
    return simpleTable({strict::vocabulary::border(1)}, {}, rows);
  }();
  return doc;
}

// The same table built with the element functions directly.
const Html& directDocument() {
  static const Html doc = [] {
    using namespace strict::vocabulary;
    Html rows;
    for (int r = 0; r < kRows; ++r) {
      Html cells;
      for (int c = 0; c < kCols; ++c) cells += td << texts()[r * kCols + c];
      rows += tr(std::move(cells));
    }
    return table[{border(1)}] << rows;
  }();
  return doc;
}

// The direct table again, built after other work has left the heap in
// pieces: blocks of many sizes allocated, and every other one freed, in an
// order that scatters what the table allocates next.
const Html& churnedDocument() {
  static const Html doc = [] {
    std::vector<std::string> pieces;
    pieces.reserve(2000000);
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same block sizes in
    // each run.
    std::uint32_t r = 12345;
    for (int i = 0; i < 2000000; ++i) {
      r = r * 1103515245u + 12345u;
      // Lengths run from 24 to 223, long enough that common string implementations put the
      // characters on the heap and not inside the string object.
      pieces.emplace_back(24 + (r >> 16) % 200, 'x');
    }
    // Swapping with an empty temporary returns the buffer to the allocator; clear() would keep the
    // capacity and leave no hole.
    for (std::size_t i = 0; i < pieces.size(); i += 2) std::string().swap(pieces[i]);
    using namespace strict::vocabulary;
    Html rows;
    for (int row = 0; row < kRows; ++row) {
      Html cells;
      for (int c = 0; c < kCols; ++c) cells += td << texts()[row * kCols + c];
      rows += tr(std::move(cells));
    }
    // Without a static owner the remaining million blocks would be freed on return, and the table
    // would no longer sit among live data.
    static std::vector<std::string> kept = std::move(pieces);  // the other work's data stays
    return table[{border(1)}] << rows;
  }();
  return doc;
}

std::string floorCompact() {
  std::string out;
  out += "<table border=\"1\">";
  for (int r = 0; r < kRows; ++r) {
    out += "<tr>";
    for (int c = 0; c < kCols; ++c) {
      out += "<td>";
      out += texts()[r * kCols + c];
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</table>";
  return out;
}

// The line break goes inside the tag, before its closing bracket, followed by two spaces per
// level: none for table, two for tr, four for td. The text touches both of its tags.
std::string floorRender() {
  std::string out;
  out += "<table border=\"1\"\n>";
  for (int r = 0; r < kRows; ++r) {
    out += "<tr\n  >";
    for (int c = 0; c < kCols; ++c) {
      out += "<td\n    >";
      out += texts()[r * kCols + c];
      out += "</td\n    >";
    }
    out += "</tr\n  >";
  }
  out += "</table\n>";
  return out;
}

// Each tag and each text gets its own line, indented by three spaces per level: tr 3, td 6, text
// 9.
std::string floorPretty() {
  std::string out;
  out += "<table border=\"1\">\n";
  for (int r = 0; r < kRows; ++r) {
    out += "   <tr>\n";
    for (int c = 0; c < kCols; ++c) {
      out += "      <td>\n         ";
      out += texts()[r * kCols + c];
      out += "\n      </td>\n";
    }
    out += "   </tr>\n";
  }
  out += "</table>\n";
  return out;
}

// The floor must write exactly the renderer's bytes, or the comparison means nothing.
void checkSame(const std::string& a, const std::string& b, const char* what) {
  if (a != b) {
    std::fprintf(stderr, "floor and renderer differ for %s\n", what);
    std::abort();
  }
}

// Times f, including the release of its string at the end of each pass. Only the last size is
// kept, so the byte total relies on f returning the same number of bytes each time.
template <class F>
void run(benchmark::State& state, F f) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = f();
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Compact(benchmark::State& state) {
  checkSame(showHtmlFragment(document()), floorCompact(), "compact");
  run(state, [] { return showHtmlFragment(document()); });
}
void BM_CompactDirect(benchmark::State& state) {
  checkSame(showHtmlFragment(directDocument()), floorCompact(), "compact, direct");
  run(state, [] { return showHtmlFragment(directDocument()); });
}
void BM_CompactChurned(benchmark::State& state) {
  checkSame(showHtmlFragment(churnedDocument()), floorCompact(), "compact, churned heap");
  run(state, [] { return showHtmlFragment(churnedDocument()); });
}
void BM_CompactFloor(benchmark::State& state) {
  // Called for its effect: it has the document, and through it texts(), built before timing
  // starts. Otherwise the first pass would pay for the texts.
  document();
  run(state, floorCompact);
}
void BM_Render(benchmark::State& state) {
  checkSame(renderHtmlFragment(document()), floorRender(), "render");
  run(state, [] { return renderHtmlFragment(document()); });
}
void BM_RenderDirect(benchmark::State& state) {
  checkSame(renderHtmlFragment(directDocument()), floorRender(), "render, direct");
  run(state, [] { return renderHtmlFragment(directDocument()); });
}
void BM_RenderChurned(benchmark::State& state) {
  checkSame(renderHtmlFragment(churnedDocument()), floorRender(), "render, churned heap");
  run(state, [] { return renderHtmlFragment(churnedDocument()); });
}
void BM_RenderFloor(benchmark::State& state) {
  document();
  run(state, floorRender);
}
void BM_Pretty(benchmark::State& state) {
  checkSame(prettyHtmlFragment(document()), floorPretty(), "pretty");
  run(state, [] { return prettyHtmlFragment(document()); });
}
void BM_PrettyFloor(benchmark::State& state) {
  document();
  run(state, floorPretty);
}
// Building the table (cells, layout, spans) once, for scale.
void BM_BuildTable(benchmark::State& state) {
  texts();
  for (auto _ : state) {
    // The rows and the table are local to the loop body, so their destruction is timed along with
    // the building.
    std::vector<std::vector<Html>> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
      rows[r].reserve(kCols);
      for (int c = 0; c < kCols; ++c) rows[r].push_back(toHtml(texts()[r * kCols + c]));
    }
    Html t = simpleTable({strict::vocabulary::border(1)}, {}, rows);
    benchmark::DoNotOptimize(t);
  }
}

// By default benchmarks run in the order registered, so those after BM_CompactChurned run with its
// kept blocks still allocated.
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactChurned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderChurned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pretty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrettyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond);

}  // namespace
