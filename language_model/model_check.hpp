#pragma once

#include <string>
#include <string_view>

// CMU Sphinx's library trusts the files it reads: a count that disagrees with
// the lines, an n-gram whose history is missing or a binary file cut short
// make it read past its buffers, crash later while scoring, or silently lose
// part of the model. So every model is checked here, byte for byte, before
// the library sees it. The checks follow what the library's readers assume.

// The highest order the library can hold.
inline constexpr int kMostModelOrder = 5;

// How the library's trie binary format begins.
inline constexpr std::string_view kTrieBinaryHeader = "Trie Language Model";

// Why `bytes`, a whole model file, must not be handed to the library, or ""
// when it may: ARPA text or the library's trie binary format, complete and
// consistent. Compressed files and the old DMP format are refused by name.
std::string modelProblem(std::string_view bytes);

// The checks of modelProblem for each format, for bytes already known to be in it.
std::string arpaProblem(std::string_view text);
std::string trieBinaryProblem(std::string_view bytes);
