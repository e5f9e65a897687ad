/*
 * Prints the sentences a search found, with scores and explanations when asked, then closes the
 * console and turns its write failures into the exit status.
 */
#include "sentence_output.hpp"

#include <cstdio>

#include "explanation.hpp"
#include "interruption.hpp"
#include "messages.hpp"

namespace {

// How sentences are shown.
struct Layout {
  bool scores;   // before each sentence, its score and how far it is behind the best
  bool explain;  // under each sentence, the signal laid on its words
};

void writeSentences(const std::vector<ScoredSentence>& sentences, const Vocabulary& vocabulary,
                    std::string_view morse, Layout layout, OutputFile& console) {
  // Held for the whole loop so that an interruption cannot cut a line in half.
  HoldInterruptions wholeLines;
  char numbers[64];
  for (const ScoredSentence& sentence : sentences) {
    if (layout.scores) {
      // The second number is the distance behind the first sentence: scores -12.50 and -14.75
      // print "-14.75\t2.25\t", and the first sentence always shows 0.00.
      std::snprintf(numbers, sizeof numbers, "%.2f\t%.2f\t", sentence.score, sentences.front().score - sentence.score);
      console.write(numbers);
    }
    console.write(sentenceText(sentence, vocabulary));
    console.put('\n');
    if (layout.explain) {
      console.write(explanation(sentence, morse, 0, vocabulary));
      console.put('\n');
    }
  }
}

}  // namespace

int printSentences(const std::vector<ScoredSentence>& sentences, const Vocabulary& vocabulary, std::string_view morse,
                   const Options& options, OutputFile& console, std::string_view program,
                   std::string_view noDecoding) {
  if (sentences.empty()) return reportError(program, noDecoding);
  writeSentences(sentences, vocabulary, morse, {options.has("--scores"), options.has("--explain")}, console);
  console.close();
  return reportFailures(program, {&console});
}
