#include "sentence_output.hpp"

#include <cstdio>

#include "explanation.hpp"
#include "interruption.hpp"

void writeSentences(const std::vector<ScoredSentence>& sentences, const Vocabulary& vocabulary,
                    std::string_view morse, Layout layout, OutputFile& console) {
  HoldInterruptions wholeLines;
  char numbers[64];
  for (const ScoredSentence& sentence : sentences) {
    if (layout.scores) {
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

