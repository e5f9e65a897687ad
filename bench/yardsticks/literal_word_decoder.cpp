// Yardstick: the word decoder as first designed, kept only to measure
// against: formatted extraction into a list of string pairs, then the
// literal search of the tests (literal_searches.hpp), which scans the whole
// dictionary at every level with the message copied into each. It reads
// every answer before it starts, so it runs on scripted answers only; its
// output bytes are word_decoder's.

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "literal_searches.hpp"

namespace {

bool selected(const std::string& word) {
  for (char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

std::vector<std::pair<std::string, std::string>> prep() {
  std::ifstream fwords("wordsFiltered2.txt");
  std::ifstream fmwords("wordsFiltered2_morse.txt");
  std::vector<std::pair<std::string, std::string>> words;
  std::string word, code;
  while (fwords >> word) {
    fmwords >> code;
    if (selected(word)) words.emplace_back(word, code);
  }
  return words;
}

}  // namespace

int main() {
  std::cout << "Prepping..\n";
  auto words = prep();
  std::cout << "Done prepping.\n";
  std::ifstream fmorse("signs.txt");
  std::string morse, token;
  while (fmorse >> token) morse += token;
  std::cout << morse << "\nTrying..\n";
  std::string answers((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

  const literal::Transcript out = literal::ReferenceSearch(morse, std::move(words), std::move(answers)).run();
  std::cout << out.console << "Done.";
  std::ofstream("decode_signs.txt") << out.decodings;
  std::ofstream("possible.txt") << out.acceptances;
  return 0;
}
