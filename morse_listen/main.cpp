// morse_listen: prints the most likely sentences behind a Morse recording,
// whatever its spacing, ranked by a word n-gram language model.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "alphabet.hpp"
#include "arguments.hpp"
#include "audio_source.hpp"
#include "copy_writer.hpp"
#include "files.hpp"
#include "interruption.hpp"
#include "listener.hpp"
#include "live_copy.hpp"
#include "live_listener.hpp"
#include "live_skimmer.hpp"
#include "band_lines.hpp"
#include "station_lines.hpp"
#include "skimmer.hpp"
#include "spectrogram.hpp"
#include "station_trace.hpp"
#include "waterfall_picture.hpp"
#include "whole_file.hpp"
#include "messages.hpp"
#include "progress.hpp"
#include "search_options.hpp"
#include "sentence_output.hpp"
#include "sentence_search.hpp"
#include "search_problem.hpp"
#include "sure_gaps.hpp"

namespace {

constexpr const char* kProgram = "morse_listen";

constexpr std::string_view kUsage =
    "Usage: morse_listen [--best N] [--model FILE] [--words FILE] [--words-only]\n"
    "                    [--scores] [--slips K] [--explain] [--beam NATS] [--signal]\n"
    "                    [--rate HZ [--format s16|u8|f32]] [--live [--revise]]\n"
    "                    RECORDING\n"
    "       morse_listen --live [--revise | --all [--spots]] --capture SOURCE\n"
    "                    [--words-only]\n"
    "       morse_listen --all [--spots] [--live | --waterfall FILE.png]\n"
    "                    [--model FILE] [--words-only] RECORDING\n"
    "Prints the most likely sentence behind a Morse recording (with --best, the\n"
    "most likely sentences, best first, one per line), as judged by a word n-gram language model, in the whole\n"
    "international code: digits, punctuation, procedural signs (<ar>) and tokens\n"
    "no word list holds (callsigns, names) spelled out. The recording (WAV,\n"
    "FLAC, Ogg and other formats; any sample rate; the first channel) is read\n"
    "from the file RECORDING, or from standard input when it is -. The tone, the\n"
    "speed and the sender's spacing are learnt from the recording itself; the\n"
    "spaces count only as far as they can be trusted. Writes no file but\n"
    "the --waterfall picture.\n"
    "  --best N      how many sentences to print, 1 to 10000 (default 1)\n"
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
    "  --rate HZ     the recording is headerless samples at HZ (1000 to 1000000),\n"
    "                one channel, little-endian, as arecord -t raw and radio\n"
    "                programs write them; read as they come\n"
    "  --format F    their encoding with --rate: s16 (signed 16 bits, the\n"
    "                default), u8 (unsigned 8 bits) or f32 (32-bit float)\n"
    "  --live        write one line of copy, in uppercase, as the sound comes:\n"
    "                each character once a sure gap follows it; a run of marks\n"
    "                that is no character is spelled as a token (with --words-only,\n"
    "                written as its code in brackets). Memory stays bounded\n"
    "                however long the stream\n"
    "  --revise      with --live, write the words the language model judges\n"
    "                most likely instead of each character as heard, each once\n"
    "                3 s of sound after it can no longer change it\n"
    "  --capture SOURCE  with --live, listen to the sound system's capture\n"
    "                source SOURCE (PulseAudio or PipeWire; \"default\" for the\n"
    "                server's own, NAME.monitor for what an output plays) until\n"
    "                interrupted, instead of a recording\n"
    "  --all         find every keyed signal between 100 Hz and 4 kHz and write\n"
    "                each one's copy as --live writes it, a line whenever the\n"
    "                station pauses or a line grows long: when the line began\n"
    "                (seconds), the frequency, speed and signal-to-noise ratio,\n"
    "                then the copy; the stations by frequency (reads the\n"
    "                recording twice: a file, not a pipe). With --live, as the\n"
    "                sound comes\n"
    "  --spots       with --all, one line per callsign heard instead: when its\n"
    "                line began (seconds), its frequency, the callsign, the\n"
    "                speed and the signal-to-noise ratio\n"
    "  --waterfall FILE.png  with --all, also draw the recording's spectrum over\n"
    "                time into FILE.png, each station's copy written along its\n"
    "                trace and its marks as read drawn beneath it\n"
    "Exit status: 0 when sentences (or the signal) were printed, 1 when the\n"
    "recording cannot be read, is longer than 6 hours, is silent, holds no tone\n"
    "or no decoding, 2 for a bad argument.\n";

std::string quoted(const std::string& name) { return name == "-" ? "standard input" : "\"" + name + "\""; }

// Why nothing could be read from `source`.
AudioError nothingHeard(Unheard unheard, const std::string& source) {
  switch (unheard) {
    case Unheard::noSound: return AudioError(source + " holds no sound");
    case Unheard::silence: return AudioError(source + " is silent");
    case Unheard::noTone: return AudioError(source + " holds no steady tone");
    case Unheard::nothing:
    case Unheard::noMarks: break;
  }
  return AudioError(source + " holds a tone but no Morse marks");
}

// The recording `name`; live, a pipe is read as it comes.
AudioSource openAudio(const std::string& name, const std::optional<RawFormat>& raw, bool live = false) {
  return raw ? AudioSource::openRaw(name, quoted(name), *raw) : AudioSource::open(name, quoted(name), live);
}

// The rate asked of the sound system: the tone lies well below 4 kHz.
constexpr double kCaptureRate = 8000;

std::string captureLabel(const std::string& source) { return "the capture source \"" + source + "\""; }

// What the recording says in Morse (headerless samples in `raw` when
// given). Throws AudioError when there is nothing to hear.
Heard listen(const std::string& name, const std::optional<RawFormat>& raw) {
  AudioSource audio = openAudio(name, raw);
  Listener listener(audio.rate());
  std::vector<float> block;
  for (audio.read(block); !block.empty(); audio.read(block)) listener.push(block);
  Progress listening(kProgram, "listening");
  Listened listened = listener.finish(listening.report());
  if (listened.unheard != Unheard::nothing) throw nothingHeard(listened.unheard, quoted(name));
  return std::move(listened.heard);
}

// Sound is read for the live copy in blocks of this long: a small part of
// the delay before a character shows.
constexpr double kLiveBlockSeconds = 0.02;

// Ends the copy's line when an interruption ends the program (after the
// console's own pending text, as it registered first).
class LineEndOnInterruption final : public PendingWriter {
 public:
  LineEndOnInterruption() { registerOutput(this); }
  ~LineEndOnInterruption() { unregisterOutput(this); }
  LineEndOnInterruption(const LineEndOnInterruption&) = delete;
  LineEndOnInterruption& operator=(const LineEndOnInterruption&) = delete;
  void owe(bool owed) { owed_ = owed; }
  void writePendingNow() noexcept override {
    if (owed_ != 0 && ::write(STDOUT_FILENO, "\n", 1) < 0) owed_ = 0;
  }

 private:
  volatile std::sig_atomic_t owed_ = 0;
};

// The sound a live run listens to: the capture source, or the recording
// named (headerless samples in `raw` when given), read however long it is.
std::optional<AudioSource> openLiveAudio(const Options& options, const std::optional<RawFormat>& raw,
                                         std::string& label) {
  const bool capturing = options.has("--capture");
  const std::string name = capturing ? options.value("--capture", "") : options.operands().front();
  label = capturing ? captureLabel(name) : quoted(name);
  std::optional<AudioSource> audio;
  try {
    audio.emplace(capturing ? AudioSource::capture(name, label, kCaptureRate) : openAudio(name, raw, true));
  } catch (const AudioError& error) {
    reportError(kProgram, error.what());
    return std::nullopt;
  }
  audio->allowAnyLength();
  return audio;
}

// --live --all: a line of copy for each station, tagged with its channel,
// as the sound comes.
int runLiveAll(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console) {
  std::string label;
  std::optional<AudioSource> audio = openLiveAudio(options, raw, label);
  if (!audio) return kFailed;
  const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
  if (!loaded) return kFailed;
  LiveSkimmer skimmer(audio->rate());
  BandLines band(loaded->speller.get(), options.has("--spots"), skimmer.keyingUnitSeconds());
  const auto write = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      {
        HoldInterruptions whole;
        console.write(line);
        console.flush();
      }
      console.throwIfFailed();
    }
  };
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  const InterruptionsEndInput ending;
  try {
    std::vector<float> block;
    const auto blockSamples = std::max<std::size_t>(16, static_cast<std::size_t>(audio->rate() * kLiveBlockSeconds));
    for (audio->read(block, blockSamples); !block.empty() && !interruptionPending();
         audio->read(block, blockSamples)) {
      skimmer.push(block, heard, closed);
      write(band.update(heard, closed, skimmer.channels()));
      heard.clear();
      closed.clear();
    }
  } catch (const AudioError& error) {
    skimmer.finish(heard);
    write(band.finish(heard, skimmer.channels()));
    return reportError(kProgram, error.what());
  }
  skimmer.finish(heard);
  write(band.finish(heard, skimmer.channels()));
  if (!band.heardAny()) return reportError(kProgram, label + " holds no keyed signal");
  console.close();
  return reportFailures(kProgram, {&console});
}

// --live: the copy written as the sound comes.
int runLive(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console) {
  if (options.has("--all")) return runLiveAll(options, raw, console);
  std::string label;
  std::optional<AudioSource> audio = openLiveAudio(options, raw, label);
  if (!audio) return kFailed;
  const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
  if (!loaded) return kFailed;
  const ScoringSettings scoring;
  std::unique_ptr<LiveCopy> copy;
  if (options.has("--revise"))
    copy = std::make_unique<RevisedCopy>(*loaded->vocabulary, *loaded->model, loaded->speller.get(), scoring);
  else
    copy = std::make_unique<CharacterCopy>(loaded->speller.get());
  LineEndOnInterruption lineEnd;
  const InterruptionsEndInput ending;
  const auto write = [&](const std::string& text) {
    if (text.empty()) return;
    {
      HoldInterruptions whole;
      console.write(text);
      console.flush();
      lineEnd.owe(true);
    }
    console.throwIfFailed();
  };
  try {
    LiveListener listener(audio->rate(), liveListenSettings());
    std::vector<HeardSymbol> heard;
    const auto writeHeard = [&] {
      for (const HeardSymbol& symbol : heard) write(copy->symbol(symbol));
      heard.clear();
    };
    std::vector<float> block;
    const auto blockSamples = std::max<std::size_t>(16, static_cast<std::size_t>(audio->rate() * kLiveBlockSeconds));
    for (audio->read(block, blockSamples); !block.empty() && !interruptionPending();
         audio->read(block, blockSamples)) {
      listener.push(block, heard);
      writeHeard();
      write(copy->settled({listener.settledMs(), listener.lastMarkEndMs(), listener.dotMs()}));
    }
    listener.finish(heard);
    writeHeard();
    if (!listener.heardAny()) throw nothingHeard(listener.whyUnheard(), label);
  } catch (const AudioError& error) {
    if (!copy->wroteAny()) return reportError(kProgram, error.what());
    write(copy->finish());
    HoldInterruptions whole;
    lineEnd.owe(false);
    console.put('\n');
    console.flush();
    return reportError(kProgram, error.what());
  }
  write(copy->finish());
  HoldInterruptions whole;
  lineEnd.owe(false);
  console.put('\n');
  console.close();
  return reportFailures(kProgram, {&console});
}

// Reads --rate and --format into `raw` (left empty without --rate). False,
// with what is wrong written, when either is badly given.
bool readRawFormat(const Options& options, std::optional<RawFormat>& raw) {
  if (!options.has("--rate")) {
    if (options.has("--format")) usageError(kProgram, "--format needs --rate");
    return !options.has("--format");
  }
  const std::string rate = options.value("--rate", "");
  char* end = nullptr;
  errno = 0;
  const double hz = std::strtod(rate.c_str(), &end);
  if (rate.empty() || *end != '\0' || errno != 0 || !(hz >= 1000 && hz <= 1000000)) {
    reportError(kProgram, "--rate takes a sample rate from 1000 to 1000000 Hz, not \"" + rate + "\"");
    return false;
  }
  const std::string encoding = options.value("--format", "s16");
  if (encoding != "s16" && encoding != "u8" && encoding != "f32") {
    reportError(kProgram, "--format takes s16, u8 or f32, not \"" + encoding + "\"");
    return false;
  }
  raw = RawFormat{hz, encoding == "u8"    ? RawFormat::Encoding::u8
                      : encoding == "f32" ? RawFormat::Encoding::f32
                                          : RawFormat::Encoding::s16};
  return true;
}

// True when `a` and `b` name one existing file.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// --all: a line of copy for every station in the recording; with
// --waterfall, its picture too.
int runAll(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console) {
  const std::string& name = options.operands().front();
  const std::string pictureName = options.value("--waterfall", "");
  if (!pictureName.empty()) {
    if (sameFile(pictureName, name))
      return usageError(kProgram, "--waterfall would write over the recording " + quoted(name));
    if (const std::optional<std::string> why = cannotWriteWhole(pictureName)) return reportError(kProgram, *why);
  }
  const auto failStart = [&](const std::string& why) { return reportError(kProgram, why); };
  std::vector<Station> stations;
  std::optional<Skimmer> skimmer;
  std::optional<Spectrogram> spectrogram;
  try {
    std::vector<float> block;
    for (const bool listening : {false, true}) {
      AudioSource audio = openAudio(name, raw);
      if (!skimmer) skimmer.emplace(audio.rate());
      if (!pictureName.empty() && !spectrogram) spectrogram.emplace(audio.rate());
      for (audio.read(block); !block.empty(); audio.read(block)) {
        if (listening) {
          skimmer->listen(block);
          continue;
        }
        skimmer->survey(block);
        if (spectrogram) spectrogram->push(block);
      }
    }
    stations = skimmer->stations();
  } catch (const AudioError& error) {
    return failStart(error.what());
  }
  if (stations.empty()) return failStart(quoted(name) + " holds no keyed signal");
  const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
  if (!loaded) return kFailed;
  const bool spots = options.has("--spots");
  for (const Station& station : stations)
    for (const std::string& line :
         linesOfStation(station, loaded->speller.get(), spots, skimmer->keyingUnitSeconds()))
      console.write(line);
  if (spectrogram) {
    std::vector<Trace> traces;
    for (const Station& station : stations)
      traces.push_back(traceOf(station, skimmer->keyingUnitSeconds(), loaded->speller.get()));
    const Picture drawn = drawWaterfall(*spectrogram, traces);
    if (!drawn.error.empty()) {
      console.close();
      return failStart(drawn.error);
    }
    if (const std::optional<std::string> why = writeWhole(pictureName, drawn.png)) {
      console.close();
      reportFailures(kProgram, {&console});
      return reportError(kProgram, *why);
    }
  }
  console.close();
  return reportFailures(kProgram, {&console});
}

int run(const Options& options, const std::optional<RawFormat>& raw, const SearchSettings& settings,
        OutputFile& console) {
  if (options.has("--live")) return runLive(options, raw, console);
  if (options.has("--all")) return runAll(options, raw, console);
  Heard heard;
  try {
    heard = listen(options.operands().front(), raw);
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
  std::vector<ScoredSentence> sentences;
  for (const Holding holding : {Holding::firmly, Holding::softly}) {
    Progress searching(kProgram, "searching");
    const SearchProblem problem = searchProblemOf(heard, holding, {}, settings, options.has("--slips"));
    const SearchContext start{0, {}, &problem.gaps, loaded->speller.get()};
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto status = parseArguments(argc, argv, kProgram, kUsage,
                                    {{"--best", Takes::value}, {"--model", Takes::value}, {"--words", Takes::value},
                                     {"--scores", Takes::nothing}, {"--slips", Takes::value},
                                     {"--explain", Takes::nothing}, {"--beam", Takes::value},
                                     {"--signal", Takes::nothing}, {"--words-only", Takes::nothing},
                                     {"--rate", Takes::value}, {"--format", Takes::value},
                                     {"--live", Takes::nothing}, {"--capture", Takes::value},
                                     {"--all", Takes::nothing}, {"--spots", Takes::nothing},
                                     {"--waterfall", Takes::value}, {"--revise", Takes::nothing}},
                                    options, 1);
  if (status) return *status;
  if (options.has("--capture")) {
    if (!options.has("--live")) return usageError(kProgram, "--capture needs --live");
    if (!options.operands().empty()) return usageError(kProgram, "--capture takes the place of a recording");
    if (options.has("--rate")) return usageError(kProgram, "--capture and --rate do not go together");
  } else if (options.operands().empty()) {
    reportError(kProgram, "name the recording to listen to (- for standard input)");
    return kBadArguments;
  }
  std::optional<RawFormat> raw;
  if (!readRawFormat(options, raw)) return kBadArguments;
  for (const char* copying : {"--live", "--all"})
    if (options.has(copying))
      for (const char* sentenceOnly : {"--signal", "--best", "--scores", "--explain", "--slips", "--beam"})
        if (options.has(sentenceOnly))
          return usageError(kProgram, std::string(copying) + " and " + sentenceOnly + " do not go together");
  if (options.has("--revise") && (!options.has("--live") || options.has("--all")))
    return usageError(kProgram, "--revise needs --live, without --all");
  if (options.has("--waterfall") && options.has("--live"))
    return usageError(kProgram, "--live and --waterfall do not go together");
  for (const char* withAll : {"--spots", "--waterfall"})
    if (options.has(withAll) && !options.has("--all")) return usageError(kProgram, std::string(withAll) + " needs --all");
  if (options.has("--waterfall") && options.value("--waterfall", "").empty())
    return usageError(kProgram, "--waterfall takes the name of the picture to write");
  if (options.has("--all") && !options.has("--live") && !options.operands().empty() &&
      namesAStream(options.operands().front()))
    return usageError(kProgram, "--all reads the recording twice: name a file, or add --live");
  return runSentenceJob(kProgram, options, [&](const SearchSettings& settings, OutputFile& console) {
    return run(options, raw, settings, console);
  });
}
