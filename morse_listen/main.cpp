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
    "       morse_listen --all [--spots [--format plain|cluster|json]]\n"
    "                    [--live | --waterfall FILE.png | --serve [ADDRESS:]PORT]\n"
    "                    [--dial KHZ [--sideband usb|lsb|cw [--pitch HZ]]]\n"
    "                    [--spotter CALL] [--respot MINUTES] [--heard N]\n"
    "                    [--start UTC] [--model FILE] [--words-only] RECORDING\n"
    "       morse_listen --all --iq cu8|cs16|cf32 --rate HZ [--center KHZ]\n"
    "                    [--spots ...] [--serve ...] [--model FILE] IQ\n"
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
    "  --capture SOURCE  with --live or --serve, listen to the sound system's\n"
    "                capture source SOURCE (PulseAudio or PipeWire; \"default\"\n"
    "                for the server's own, NAME.monitor for what an output\n"
    "                plays) until interrupted, instead of a recording\n"
    "  --all         find every keyed signal between 100 Hz and 4 kHz and write\n"
    "                each one's copy as --live writes it, a line whenever the\n"
    "                station pauses or a line grows long: when the line began\n"
    "                (seconds), the frequency, speed and signal-to-noise ratio,\n"
    "                then the copy; the stations by frequency (reads the\n"
    "                recording twice: a file, not a pipe). With --live, as the\n"
    "                sound comes\n"
      "  --spots       with --all, a line per station spotted instead: a callsign\n"
    "                sent (after CQ, DE or TEST, or heard --heard times at one\n"
    "                frequency; never the one called, before DE; its prefix\n"
    "                one the ITU allocates), once per --respot minutes at one\n"
    "                frequency: when its line began (seconds), its frequency,\n"
    "                the callsign, the speed and the signal-to-noise ratio\n"
    "  --format F    with --spots, plain (as above), cluster (the DX-cluster\n"
    "                line skimmers send) or json (one object a line: time,\n"
    "                seconds, frequency_khz, call, snr_db, wpm, type, line)\n"
    "  --serve [ADDRESS:]PORT  with --all, read as --live does and serve the\n"
    "                spots as DX-cluster lines over telnet, as skimmer servers\n"
    "                do (a client logs in with its call; bye ends), on ADDRESS\n"
    "                (default 127.0.0.1, 0.0.0.0 for every interface) and PORT\n"
    "                (7300 by custom; 0 for any free one); where is written on\n"
    "                standard error\n"
    "  --spotter CALL  your callsign, which spots come from as CALL-# (default\n"
    "                NOCALL)\n"
    "  --respot MINUTES  how long before a station is spotted again at one\n"
    "                frequency, 0 to 1440 (default 10)\n"
    "  --heard N     how many times a callsign must be heard at one frequency\n"
    "                to be spotted when not sent after CQ, DE or TEST, 1 to 100\n"
    "                (default 2)\n"
    "  --start UTC   when the sound began, as 2026-12-14T12:34:56Z, for the\n"
    "                spots' times (default: when reading began)\n"
    "  --dial KHZ    the radio's dial frequency in kHz: every frequency written\n"
    "                (lines, spots, the waterfall's axis) is then on the air\n"
    "  --sideband S  how the radio was tuned: usb (the default: the tone above\n"
    "                the dial), lsb (below it) or cw (the dial shows a signal\n"
    "                heard at the radio's --pitch, default 600 Hz)\n"
    "  --iq E        with --all, the recording is a software-defined radio's\n"
    "                I/Q stream (a file, a pipe or - for standard input): I and\n"
    "                Q interleaved, each cu8 (unsigned 8 bits, as rtl_sdr\n"
    "                writes), cs16 (signed 16 bits) or cf32 (32-bit float),\n"
    "                little-endian, --rate pairs a second (8000 to 10000000);\n"
    "                the whole segment is read, both sides of its centre, as\n"
    "                --live does; frequencies are from the centre\n"
    "  --center KHZ  with --iq, the segment's centre frequency in kHz: every\n"
    "                frequency written is then on the air\n"
    "  --waterfall FILE.png  with --all, also draw the recording's spectrum over\n"
    "                time into FILE.png, each station's copy written along its\n"
    "                trace and its marks as read drawn beneath it\n"
    "Exit status: 0 when sentences (or the signal) were printed, 1 when the\n"
    "recording cannot be read, is longer than 6 hours, is silent, holds no tone\n"
    "or no decoding, 2 for a bad argument.\n";

bool isSampleFormat(const std::string& format) { return format == "s16" || format == "u8" || format == "f32"; }
bool isSpotFormat(const std::string& format) { return format == "plain" || format == "cluster" || format == "json"; }

// Reads --rate and --format into `raw` (left empty without --rate); --format
// names the samples' encoding or, with --spots, the spots' format. False,
// with what is wrong written, when either is badly given.
bool readRawFormat(const Options& options, std::optional<RawFormat>& raw) {
  const std::string format = options.value("--format", "s16");
  if (options.has("--format") && !isSampleFormat(format) && !isSpotFormat(format)) {
    reportError(kProgram, "--format takes s16, u8 or f32 (with --rate) or plain, cluster or json (with --spots), not \"" +
                              format + "\"");
    return false;
  }
  if (!options.has("--rate")) {
    if (options.has("--format") && isSampleFormat(format)) {
      usageError(kProgram, "--format needs --rate");
      return false;
    }
    return true;
  }
  const std::string rate = options.value("--rate", "");
  char* end = nullptr;
  errno = 0;
  const double hz = std::strtod(rate.c_str(), &end);
  if (rate.empty() || *end != '\0' || errno != 0 || !(hz >= 1000 && hz <= 1000000)) {
    reportError(kProgram, "--rate takes a sample rate from 1000 to 1000000 Hz, not \"" + rate + "\"");
    return false;
  }
  const std::string encoding = isSpotFormat(format) ? "s16" : format;
  raw = RawFormat{hz, encoding == "u8"    ? RawFormat::Encoding::u8
                      : encoding == "f32" ? RawFormat::Encoding::f32
                                          : RawFormat::Encoding::s16};
  return true;
}

// The mode the options choose.
int run(const Options& options, const std::optional<RawFormat>& raw, const SearchSettings& settings,
        OutputFile& console) {
  if (options.has("--live") || options.has("--serve") || options.has("--iq")) return runLive(options, raw, console);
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
                                     {"--waterfall", Takes::value}, {"--revise", Takes::nothing},
                                     {"--serve", Takes::value}, {"--spotter", Takes::value},
                                     {"--respot", Takes::value}, {"--heard", Takes::value},
                                     {"--start", Takes::value}, {"--dial", Takes::value},
                                     {"--sideband", Takes::value}, {"--pitch", Takes::value},
                                     {"--iq", Takes::value}, {"--center", Takes::value}},
                                    options, 1);
  if (status) return *status;
  if (options.has("--capture")) {
    if (!options.has("--live") && !options.has("--serve")) return usageError(kProgram, "--capture needs --live");
    if (!options.operands().empty()) return usageError(kProgram, "--capture takes the place of a recording");
    if (options.has("--rate")) return usageError(kProgram, "--capture and --rate do not go together");
  } else if (options.operands().empty()) {
    reportError(kProgram, "name the recording to listen to (- for standard input)");
    return kBadArguments;
  }
  std::optional<RawFormat> raw;
  if (options.has("--iq")) {
    if (!options.has("--all")) return usageError(kProgram, "--iq needs --all");
    if (options.has("--format") && isSampleFormat(options.value("--format", "")))
      return usageError(kProgram, "--iq names the samples' encoding itself: leave out --format");
    for (const char* audioOnly : {"--capture", "--dial", "--waterfall"})
      if (options.has(audioOnly)) return usageError(kProgram, std::string("--iq and ") + audioOnly + " do not go together");
  } else if (!readRawFormat(options, raw)) {
    return kBadArguments;
  }
  for (const char* copying : {"--live", "--all"})
    if (options.has(copying))
      for (const char* sentenceOnly : {"--signal", "--best", "--scores", "--explain", "--slips", "--beam"})
        if (options.has(sentenceOnly))
          return usageError(kProgram, std::string(copying) + " and " + sentenceOnly + " do not go together");
  if (options.has("--revise") && (!options.has("--live") || options.has("--all")))
    return usageError(kProgram, "--revise needs --live, without --all");
  if (options.has("--waterfall") && options.has("--live"))
    return usageError(kProgram, "--live and --waterfall do not go together");
  for (const char* withAll : {"--spots", "--waterfall", "--serve", "--dial"})
    if (options.has(withAll) && !options.has("--all")) return usageError(kProgram, std::string(withAll) + " needs --all");
  if (options.has("--serve") && options.has("--waterfall"))
    return usageError(kProgram, "--serve and --waterfall do not go together");
  if (isSpotFormat(options.value("--format", "")) && !options.has("--spots"))
    return usageError(kProgram, "--format " + options.value("--format", "") + " needs --spots");
  for (const char* spotting : {"--spotter", "--respot", "--heard", "--start"})
    if (options.has(spotting) && !options.has("--spots") && !options.has("--serve"))
      return usageError(kProgram, std::string(spotting) + " needs --spots or --serve");
  if (options.has("--waterfall") && options.value("--waterfall", "").empty())
    return usageError(kProgram, "--waterfall takes the name of the picture to write");
  if (options.has("--all") && !options.has("--live") && !options.has("--serve") && !options.has("--iq") &&
      !options.operands().empty() &&
      namesAStream(options.operands().front()))
    return usageError(kProgram, "--all reads the recording twice: name a file, or add --live");
  return runSentenceJob(kProgram, options, [&](const SearchSettings& settings, OutputFile& console) {
    return run(options, raw, settings, console);
  });
}
