#pragma once

#include <cstddef>
#include <thread>

// Calls each(k) for every k in [0, count), the odd ones on a second thread,
// and returns once all are done: for items that share nothing, such as a
// band's channels, each read on its own (the machines the skimmers are
// measured on have two cores).
template <typename Each>
void onTwoThreads(std::size_t count, const Each& each) {
  const auto from = [&](std::size_t first) {
    for (std::size_t k = first; k < count; k += 2) each(k);
  };
  std::thread other(from, 1);
  from(0);
  other.join();
}
