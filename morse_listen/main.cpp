// morse_listen: prints the most likely sentences behind a Morse recording,
// whatever its spacing, ranked by a word n-gram language model; or its
// copy as the sound comes, or every station's of a band.

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "arguments.hpp"
#include "audio_source.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "modes.hpp"
#include "search_options.hpp"

namespace {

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

// The mode the options choose.
int run(const Options& options, const std::optional<RawFormat>& raw, const SearchSettings& settings,
        OutputFile& console) {
  if (options.has("--live")) return runLive(options, raw, console);
  if (options.has("--all")) return runAll(options, raw, console);
  return runRecording(options, raw, settings, console);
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
