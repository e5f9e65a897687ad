// morse_listen: prints the most likely sentences behind a Morse recording,
// whatever its spacing, ranked by a word n-gram language model.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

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
    "Usage: morse_listen [--best N] [--model FILE] [--words FILE] [--scores]\n"
    "                    [--slips K] [--explain] [--beam NATS] [--signal] RECORDING\n"
    "Prints the most likely sentences behind a Morse recording, best first, one\n"
    "per line, as judged by a word n-gram language model. The recording (WAV,\n"
    "FLAC, Ogg and other formats; any sample rate; the first channel) is read\n"
    "from the file RECORDING, or from standard input when it is -. The tone, the\n"
    "speed and the sender's spacing are learnt from the recording itself; the\n"
    "spaces count only as far as they can be trusted. Writes no file.\n"
    "  --best N      how many sentences to print, 1 to 10000 (default 10)\n"
    "  --model FILE  the language model (ARPA text or Sphinx binary; default\n"
    "                /usr/share/pocketsphinx/model/en-us/en-us.lm.bin)\n"
    "  --words FILE  more words that the model lacks, tried at the cost of an\n"
    "                unknown word\n"
    "  --scores      before each sentence, its score (natural log) and how far it\n"
    "                is behind the best, tab-separated\n"
    "  --slips K     let each sentence assume up to K slips (0 to 3; default 0)\n"
    "  --explain     under each sentence, the signal heard laid on its words\n"
    "  --beam NATS   how far behind the best a partial sentence may fall and\n"
    "                still be kept, 1 to 100 (default 5)\n"
    "  --signal      print only the signal heard, with a blank for a gap between\n"
    "                letters and \" / \" for one between words where they are sure\n"
    "                (as sentence_decoder --gaps reads it); no model is read\n"
    "Exit status: 0 when sentences (or the signal) were printed, 1 when the\n"
    "recording cannot be read, is silent, holds no tone or no decoding, 2 for a\n"
    "bad argument.\n";

// How sure a gap must be for --signal to write it (the reading of spaces
// never gives a kind less than 2%).
constexpr float kSure = 0.97f;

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

// The signal with the gaps that are sure: " " for a gap, " / " for a word gap.
std::string signalWithSureGaps(const Heard& heard) {
  std::string text;
  for (std::size_t i = 0; i < heard.morse.size(); ++i) {
    if (i > 0) {
      const GapEvidence::Costs& costs = heard.gapCosts[i - 1];
      if (std::exp(-costs[2]) > kSure) text += " / ";
      else if (std::exp(-costs[0]) < 1 - kSure) text += " ";
    }
    text.push_back(heard.morse[i]);
  }
  return text;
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
  const GapEvidence gaps(heard.gapCosts);
  std::vector<ScoredSentence> sentences;
  {
    Progress searching(kProgram, "searching");
    const SearchContext start{0, WordHistory::beginSentence(), &gaps};
    sentences = bestSentences(heard.morse, *loaded->vocabulary, *loaded->model, ScoringSettings{}, settings, start,
                              searching.report());
  }
  if (sentences.empty())
    return reportError(kProgram, "no decoding: no sequence of the vocabulary's words spells the signal heard, " +
                                     heard.morse);
  writeSentences(sentences, *loaded->vocabulary, heard.morse, {options.has("--scores"), options.has("--explain")},
                 console);
  console.close();
  return reportFailures(kProgram, {&console});
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto status = parseArguments(argc, argv, kProgram, kUsage,
                                    {{"--best", true}, {"--model", true}, {"--words", true}, {"--scores", false},
                                     {"--slips", true}, {"--explain", false}, {"--beam", true}, {"--signal", false}},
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
