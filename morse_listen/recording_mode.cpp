/*
 * Decodes a whole recording. Every block of samples is pushed to a Listener, and the finished
 * hearing is checked. Then either the heard signal is printed with its sure gaps (--signal), or
 * the sentence search runs over it and the best sentence, or as many as --best keeps, is printed.
 * The search holds the heard gaps firmly first, and softly only when that finds no sentence.
 */
#include <optional>
#include <string>
#include <vector>

#include "messages.hpp"
#include "modes.hpp"
#include "progress.hpp"
#include "search_options.hpp"
#include "search_problem.hpp"
#include "sentence_output.hpp"
#include "sure_gaps.hpp"

namespace {

// What the recording says in Morse (headerless samples in `raw` when
// given). Throws AudioError when there is nothing to hear.
Heard listen(const std::string& name, const std::optional<RawFormat>& raw) {
  AudioSource audio = openAudio(name, raw);
  Listener listener(audio.rate());
  std::vector<float> block;
  // A read that leaves the block empty ends the recording; each block goes to the listener in the
  // order read.
  for (audio.read(block); !block.empty(); audio.read(block)) listener.push(block);
  Progress listening(kProgram, "listening");
  // The progress report is made only after all samples are read, so it covers the listener's
  // finishing work alone.
  Listened listened = listener.finish(listening.report());
  if (listened.hearing != Hearing::heard) throw nothingHeard(listened.hearing, quoted(name));
  return std::move(listened.heard);
}

}  // namespace

int runRecording(const Options& options, const std::optional<RawFormat>& raw, const SearchSettings& settings,
                 OutputFile& console) {
  Heard heard;
  try {
    heard = listen(options.operands().front(), raw);
  } catch (const AudioError& error) {
    // A recording that cannot be opened or heard ends the run here, before any model is loaded.
    return reportError(kProgram, error.what());
  }
  if (options.has("--signal")) {
    console.write(signalWithSureGaps(heard));
    console.put('\n');
    console.close();
    return reportFailures(kProgram, {&console});
  }
  const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
  if (!loaded) return kFailed;
  std::vector<ScoredSentence> sentences;
  ScoringSettings scoring;
  scoring.spelledRunLogProb = kHeardSpelledRunLogProb;
  for (const Holding holding : {Holding::firmly, Holding::softly}) {
    Progress searching(kProgram, "searching");
    const SearchProblem problem = searchProblemOf(heard, holding, scoring, settings, options.has("--slips"));
    const SearchContext start{0, {{}, loaded->speller.get()}, &problem.gaps};
    sentences = bestSentences(heard.morse, *loaded->vocabulary, *loaded->model, problem.scoring, problem.settings,
                              start, searching.report());
    if (!sentences.empty()) break;
  }
  // A listener wants one copy; the search still keeps as much as for ten
  // lines, so the first is the same either way.
  if (!options.has("--best") && sentences.size() > 1) sentences.resize(1);
  return printSentences(sentences, *loaded->vocabulary, heard.morse, options, console, kProgram,
                        "no decoding: no sequence of the vocabulary's words spells the signal heard, " + heard.morse);
}
