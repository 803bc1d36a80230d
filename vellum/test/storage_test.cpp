// Nodes and element buffers live in per-thread slabs: values made on one
// thread and dropped on others, values that outlive the thread that made them,
// and storage reused after a free must all keep their text.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"
#include "vellum/vellum.hpp"

namespace {

using namespace vellum;
using test::compact;

// A list of `items` entries whose texts name the list: every node and every
// buffer size up to a few dozen slots is in it.
Html list(int id, int items) {
  Html h;
  for (int i = 0; i < items; ++i) h += tag("li", toHtml(std::to_string(id) + "." + std::to_string(i)));
  return tag("ul", h)[{intAttr("id", id)}];
}

std::string expectedList(int id, int items) {
  std::string s = "<ul id=\"" + std::to_string(id) + "\">";
  for (int i = 0; i < items; ++i) s += "<li>" + std::to_string(id) + "." + std::to_string(i) + "</li>";
  return s + "</ul>";
}

TEST(Storage, DroppedOnOtherThreadsWhileTheMakerGoesOn) {
  constexpr int kThreads = 4, kPerThread = 300, kRounds = 4;
  int bad = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<Html>> handed(kThreads);
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kPerThread; ++i) handed[t].push_back(list(t * kPerThread + i, 1 + i % 40));
    std::vector<std::thread> droppers;
    for (int t = 0; t < kThreads; ++t) {
      droppers.emplace_back([&handed, t] {
        for (Html& h : handed[t]) h = Html{};  // the blocks go back to this thread's heap
      });
    }
    // The maker takes blocks the droppers give back while they give them.
    for (int i = 0; i < 2000; ++i) {
      const int items = 1 + i % 40;
      bad += compact(list(i, items)) != expectedList(i, items);
    }
    for (auto& d : droppers) d.join();
    for (int i = 0; i < 2000; ++i) bad += compact(list(i, 7)) != expectedList(i, 7);
  }
  EXPECT_EQ(bad, 0);
}

TEST(Storage, ValuesOutliveTheThreadThatMadeThem) {
  for (int generation = 0; generation < 3; ++generation) {
    std::vector<Html> made;
    std::thread([&made] {
      for (int i = 0; i < 500; ++i) made.push_back(list(i, 1 + i % 30));
    }).join();
    // A new thread takes over the ended one's heap and makes more while
    // this one reads and drops what the ended one made.
    std::vector<Html> more;
    std::thread maker([&more] {
      for (int i = 0; i < 500; ++i) more.push_back(list(1000 + i, 1 + i % 30));
    });
    int bad = 0;
    for (int i = 0; i < 500; ++i) {
      bad += compact(made[i]) != expectedList(i, 1 + i % 30);
      made[i] = Html{};
    }
    maker.join();
    for (int i = 0; i < 500; ++i) bad += compact(more[i]) != expectedList(1000 + i, 1 + i % 30);
    EXPECT_EQ(bad, 0) << "generation " << generation;
  }
}

TEST(Storage, ReusedStorageLeavesLiveValuesAlone) {
  // Sizes of buffer and node are mixed, so a block given out under the wrong
  // size would overwrite its neighbour.
  std::vector<Html> kept, dropped;
  for (int i = 0; i < 400; ++i) {
    kept.push_back(list(i, 1 + i % 33));
    dropped.push_back(list(-i, 33 - i % 33));
  }
  dropped.clear();
  std::vector<Html> reused;
  for (int i = 0; i < 400; ++i) reused.push_back(list(5000 + i, 1 + (i * 7) % 33));
  int bad = 0;
  for (int i = 0; i < 400; ++i) {
    bad += compact(kept[i]) != expectedList(i, 1 + i % 33);
    bad += compact(reused[i]) != expectedList(5000 + i, 1 + (i * 7) % 33);
  }
  EXPECT_EQ(bad, 0);
}

TEST(Storage, EmptiedSlabsAreCarvedAgainUnderLiveNeighbours) {
  // Whole slabs come back while others keep a few live blocks, some freed
  // here and some on another thread; the storage carved again and the blocks
  // reused in the partly freed slabs must leave every live value intact.
  int bad = 0;
  std::vector<Html> kept;
  for (int round = 0; round < 6; ++round) {
    std::vector<Html> made;
    for (int i = 0; i < 3000; ++i) made.push_back(list(round * 10000 + i, 1 + i % 37));
    std::vector<Html> elsewhere;
    for (int i = 0; i < 3000; ++i) {
      if (i % 97 == 0) kept.push_back(std::move(made[i]));
      else if (i % 3 == 0) elsewhere.push_back(std::move(made[i]));
    }
    made.clear();
    std::thread([&elsewhere] { elsewhere.clear(); }).join();
    for (int i = 0; i < 1000; ++i) {
      const int items = 1 + (i * 5) % 37;
      bad += compact(list(-i, items)) != expectedList(-i, items);
    }
  }
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const int round = int(k) / 31, i = int(k) % 31 * 97;
    bad += compact(kept[k]) != expectedList(round * 10000 + i, 1 + i % 37);
  }
  EXPECT_EQ(kept.size(), 6u * 31u);
  EXPECT_EQ(bad, 0);
}

}  // namespace
