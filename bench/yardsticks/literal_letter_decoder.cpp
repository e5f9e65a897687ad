// Yardstick: the letter decoder as first designed, kept only to measure
// against: the literal exhaustive search of the tests (literal_searches.hpp),
// depth first over a..z at every position, pruned at the best length found
// so far, with no memory of positions already explored.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "literal_searches.hpp"

int main() {
  std::freopen("signs.txt", "r", stdin);
  std::string morse, token;
  while (std::cin >> token) morse += token;
  std::cout << morse << "\nTrying..\n";
  const literal::Outcome out = literal::ExhaustiveSearch(morse).run();
  std::ofstream fout("decode_signs.txt");
  for (const auto& [previousBound, decoding] : out.reports) {
    std::cout << previousBound << '\n';
    fout << decoding << '\n';
  }
  std::cout << "Done";
  fout << out.shortMsg;
  return 0;
}
