// morse_listen: prints the most likely sentences behind a Morse recording,
// whatever its spacing, ranked by a word n-gram language model.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <string>

#include "alphabet.hpp"
#include "arguments.hpp"
#include "files.hpp"
#include "gap_evidence.hpp"
#include "interruption.hpp"
#include "keying.hpp"
#include "messages.hpp"
#include "progress.hpp"
#include "recording.hpp"
#include "search_options.hpp"
#include "sentence_output.hpp"
#include "sentence_search.hpp"
#include "timing.hpp"
#include "tone.hpp"

namespace {

constexpr const char* kProgram = "morse_listen";

constexpr std::string_view kUsage =
    "Usage: morse_listen [--best N] [--model FILE] [--words FILE] [--words-only]\n"
    "                    [--scores] [--slips K] [--explain] [--beam NATS] [--signal]\n"
    "                    RECORDING\n"
    "Prints the most likely sentences behind a Morse recording, best first, one\n"
    "per line, as judged by a word n-gram language model, in the whole\n"
    "international code: digits, punctuation, procedural signs (<ar>) and tokens\n"
    "no word list holds (callsigns, names) spelled out. The recording (WAV,\n"
    "FLAC, Ogg and other formats; any sample rate; the first channel) is read\n"
    "from the file RECORDING, or from standard input when it is -. The tone, the\n"
    "speed and the sender's spacing are learnt from the recording itself; the\n"
    "spaces count only as far as they can be trusted. Writes no file.\n"
    "  --best N      how many sentences to print, 1 to 10000 (default 10)\n"
    "  --model FILE  the language model (ARPA text or Sphinx binary; default\n"
    "                /usr/share/pocketsphinx/model/en-us/en-us.lm.bin)\n"
    "  --words FILE  more words that the model lacks, tried at the cost of an\n"
    "                unknown word (radio_words.txt: on-air abbreviations, Q-codes)\n"
    "  --words-only  print only words of the model and of --words\n"
    "  --scores      before each sentence, its score (natural log) and how far it\n"
    "                is behind the best, tab-separated\n"
    "  --slips K     let each sentence assume up to K slips (0 to 3; default: as\n"
    "                many as there are doubtful marks, at most 2)\n"
    "  --explain     under each sentence, the signal heard laid on its words, a\n"
    "                spelled token with a ~\n"
    "  --beam NATS   how far behind the best a partial sentence may fall and\n"
    "                still be kept, 1 to 100 (default 5)\n"
    "  --signal      print only the signal heard, with a blank for a gap between\n"
    "                letters and \" / \" for one between words where they are sure\n"
    "                (as sentence_decoder --gaps reads it); no model is read\n"
    "Exit status: 0 when sentences (or the signal) were printed, 1 when the\n"
    "recording cannot be read, is silent, holds no tone or no decoding, 2 for a\n"
    "bad argument.\n";

// How sure a gap must be for --signal to write it: no more than this
// probability left for the other readings (the reading of spaces never
// gives a kind less than 2%).
constexpr float kDoubtLeft = 0.05f;

std::string quoted(const std::string& name) { return name == "-" ? "standard input" : "\"" + name + "\""; }

// The recording's bytes; false, with the message written, when they cannot be read.
bool readBytes(const std::string& name, std::string& bytes) {
  if (name == "-") {
    warnIfReadFailed(readWhole(stdin, bytes), "standard input", kProgram);
    return true;
  }
  std::FILE* in = openRequiredInput(name.c_str(), kProgram);
  if (in == nullptr) return false;
  closeInput(in, name.c_str(), kProgram, readWhole(in, bytes));
  return true;
}

// What the recording says in Morse. Throws AudioError when there is nothing to hear.
Heard listen(const Recording& recording, const std::string& source) {
  if (isSilent(recording)) throw AudioError(source + " is silent");
  const std::optional<Tone> tone = findTone(recording);
  if (!tone) throw AudioError(source + " holds no steady tone");
  Progress listening(kProgram, "listening");
  // A first look learns the speed, with a window of 20 ms: narrow enough in
  // frequency to keep out most noise, short enough to keep apart the marks
  // of 35 words per minute. The second looks with a window of a third of a
  // dot, which keeps out more noise at slow speeds and less blurs fast ones.
  const Keying rough = keyingOf(toneLevel(recording, tone->frequency, 0.020, listening.report()));
  const double firstDot = dotLengthOf(withoutGlitches(rough, 10));
  if (firstDot <= 0) throw AudioError(source + " holds a tone but no Morse marks");
  const double window = std::clamp(firstDot / 3, 5.0, 30.0) / 1000;
  const Keying fine = keyingOf(toneLevel(recording, tone->frequency, window));
  const Keying keying = withoutGlitches(fine, firstDot * 0.3);
  Heard heard = readKeying(keying);
  if (heard.morse.empty()) throw AudioError(source + " holds a tone but no Morse marks");
  return heard;
}

// A mark read one way may have been the other: its flip costs the log of
// how much likelier its reading is (at most what a slip of the sender's
// costs). `doubtful` counts the marks whose other reading has at least
// kDoubt of the probability.
constexpr float kDoubt = 0.1f;
const float kDoubtfulFlip = std::log((1 - kDoubt) / kDoubt);
std::vector<float> flipCosts(const Heard& heard, float senderSlip, std::size_t& doubtful) {
  std::vector<float> costs;
  for (float dash : heard.dashProbability) {
    const float other = std::clamp(std::min(dash, 1 - dash), 1e-4f, 0.5f);
    costs.push_back(std::min(senderSlip, std::log((1 - other) / other)));
    doubtful += other >= kDoubt;
  }
  return costs;
}

// Without --slips, a search may take as many doubtful marks the other way,
// up to this many, and assumes no other slip.
constexpr std::size_t kMostDefaultSlips = 2;

// `sentences` and `more` (each best first) as one list, best first, each
// sentence once (with its better score), at most `best` of them.
void mergeSentences(std::vector<ScoredSentence>& sentences, std::vector<ScoredSentence> more, std::size_t best) {
  for (ScoredSentence& sentence : more) sentences.push_back(std::move(sentence));
  std::stable_sort(sentences.begin(), sentences.end(),
                   [](const ScoredSentence& a, const ScoredSentence& b) { return a.score > b.score; });
  std::set<std::vector<Vocabulary::Index>> seen;
  std::erase_if(sentences, [&](const ScoredSentence& sentence) { return !seen.insert(sentence.words).second; });
  if (sentences.size() > best) sentences.resize(best);
}

// What the recording is sure of at a boundary: a word gap, or some gap
// (of a letter or a word), by the probability left for the other readings.
enum class SureGap { none, some, word };
SureGap sureGapOf(const GapEvidence::Costs& costs) {
  if (std::exp(-costs[2]) > 1 - 2 * kDoubtLeft) return SureGap::word;
  if (std::exp(-costs[0]) < kDoubtLeft) return SureGap::some;
  return SureGap::none;
}

// The signal with the gaps that are sure: " " for a gap, " / " for a word gap.
std::string signalWithSureGaps(const Heard& heard) {
  std::string text;
  for (std::size_t i = 0; i < heard.morse.size(); ++i) {
    if (i > 0) {
      const SureGap sure = sureGapOf(heard.gapCosts[i - 1]);
      if (sure == SureGap::word) text += " / ";
      else if (sure == SureGap::some) text += " ";
    }
    text.push_back(heard.morse[i]);
  }
  return text;
}

// The gaps as the search reads them: what the recording is sure of (as
// --signal writes it) is held to, the other readings costing at least
// kSureGapCost; and, where the runs of marks between sure gaps are
// nearly all one character's code (at least kRunsThatAreCharacters of
// them, as for a written copy: the sender's letter gaps stand apart), such
// a run is that character. So the characters heard come back, and the model decides
// only where the spacing is doubtful. (From a hurried hand a letter gap
// may pass unseen inside a run: "on" run together reads as the code of 9,
// and most runs are no character at all.) Set on development recordings:
// radio lines of radio_dev.txt keyed by ebook2cw at 25 and 35 wpm, where
// holding to the runs takes the character errors from 46% to 8%, and
// dev.txt keyed with compressed spacing, where holding to them regardless
// lost 20 of 40 sentences.
constexpr float kSureGapCost = 12.0f;

// The runs of marks between sure gaps (and the ends): [begin, end) each.
std::vector<std::pair<std::size_t, std::size_t>> runsBetweenSureGaps(const Heard& heard) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= heard.morse.size(); ++i)
    if (i == heard.morse.size() || sureGapOf(heard.gapCosts[i - 1]) != SureGap::none) {
      runs.emplace_back(begin, i);
      begin = i;
    }
  return runs;
}

std::vector<GapEvidence::Costs> honouringSureGaps(const Heard& heard) {
  std::vector<GapEvidence::Costs> costs = heard.gapCosts;
  const auto atLeast = [](float& cost) { cost = std::max(cost, kSureGapCost); };
  for (GapEvidence::Costs& gap : costs) {
    const SureGap sure = sureGapOf(gap);
    if (sure != SureGap::none) atLeast(gap[0]);
    if (sure == SureGap::word) atLeast(gap[1]);
  }
  const auto runs = runsBetweenSureGaps(heard);
  const auto isCharacter = [&](const std::pair<std::size_t, std::size_t>& run) {
    return Alphabet::international().characterOf(
               std::string_view(heard.morse).substr(run.first, run.second - run.first)) != nullptr;
  };
  const auto characters = static_cast<double>(std::count_if(runs.begin(), runs.end(), isCharacter));
  if (characters < kRunsThatAreCharacters * static_cast<double>(runs.size())) return costs;
  for (const auto& run : runs)
    if (isCharacter(run))
      for (std::size_t inside = run.first + 1; inside < run.second; ++inside) {
        atLeast(costs[inside - 1][1]);
        atLeast(costs[inside - 1][2]);
      }
  return costs;
}

int run(const Options& options, const SearchSettings& settings, OutputFile& console) {
  const std::string name = options.operands().front();
  std::string bytes;
  if (!readBytes(name, bytes)) return kFailed;
  Heard heard;
  try {
    heard = listen(decodeRecording(bytes, quoted(name)), quoted(name));
  } catch (const AudioError& error) {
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
  const GapEvidence gaps(honouringSureGaps(heard));
  ScoringSettings scoring;
  SearchSettings search = settings;
  std::size_t doubtful = 0;
  scoring.slips.flippedAt = flipCosts(heard, scoring.slips.forLength(heard.morse.size()).flipped, doubtful);
  if (!options.has("--slips")) {
    // Only doubtful marks may be taken the other way.
    search.maxSlips = std::min(kMostDefaultSlips, doubtful);
    scoring.slips.dropped = scoring.slips.added = scoring.slips.gap = GapEvidence::kImpossible;
    for (float& cost : scoring.slips.flippedAt)
      if (cost > kDoubtfulFlip) cost = GapEvidence::kImpossible;
  }
  std::vector<ScoredSentence> sentences;
  {
    Progress searching(kProgram, "searching");
    const SearchContext start{0, WordHistory::beginSentence(), &gaps, loaded->speller.get()};
    sentences = bestSentences(heard.morse, *loaded->vocabulary, *loaded->model, scoring, search, start,
                              searching.report());
    if (!options.has("--slips") && search.maxSlips > 0) {
      // The search with slips keeps fewer states for each count of slips
      // than the exact one keeps in all: what the exact search finds stays.
      search.maxSlips = 0;
      mergeSentences(sentences, bestSentences(heard.morse, *loaded->vocabulary, *loaded->model, scoring, search,
                                              start, searching.report()),
                     search.best);
    }
  }
  return printSentences(sentences, *loaded->vocabulary, heard.morse, options, console, kProgram,
                        "no decoding: no sequence of the vocabulary's words spells the signal heard, " + heard.morse);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto status = parseArguments(argc, argv, kProgram, kUsage,
                                    {{"--best", true}, {"--model", true}, {"--words", true}, {"--scores", false},
                                     {"--slips", true}, {"--explain", false}, {"--beam", true}, {"--signal", false},
                                     {"--words-only", false}},
                                    options, 1);
  if (status) return *status;
  if (options.operands().empty()) {
    reportError(kProgram, "name the recording to listen to (- for standard input)");
    return kBadArguments;
  }
  const std::optional<SearchSettings> settings = searchSettingsOf(options, kProgram);
  if (!settings) return kBadArguments;
  guardStandardStreams();
  endCleanlyOnInterruption(kProgram, "");
  OutputFile console(stdout, "standard output");
  try {
    return run(options, *settings, console);
  } catch (const std::exception& error) {
    return endWithFailure(kProgram, console, error);
  }
}
