/*
 * Refuses compressed and DMP files by their leading bytes, sends trie binary and ARPA text to
 * their own checks, and refuses anything else.
 */
#include "model_check.hpp"

std::string modelProblem(std::string_view bytes) {
  const auto startsWith = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  if (startsWith("\x1f\x8b") || startsWith("BZh") || startsWith("\xfd" "7zXZ") || startsWith("\x1f\x9d"))
    return "compressed models are not read; decompress it first";
  if (startsWith(kTrieBinaryHeader)) return trieBinaryProblem(bytes);
  if (bytes.size() >= 20 && bytes.substr(4, 16) == "Darpa Trigram LM")
    return "the old DMP format is not read; convert it to ARPA or binary with sphinx_lm_convert";
  if (bytes.find("\\data\\") != std::string_view::npos) return arpaProblem(bytes);
  return "not a language model (neither ARPA text nor Sphinx binary)";
}
