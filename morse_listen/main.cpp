// morse_listen: prints the most likely sentences behind a Morse recording,
// whatever its spacing, ranked by a word n-gram language model; or its
// copy as the sound comes, or every station's of a band.

#include <optional>
#include <string>

#include "arguments.hpp"
#include "audio_source.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "modes.hpp"
#include "search_options.hpp"
#include "usage.hpp"

namespace {

// --format is shared between the two kinds. These names say what the samples are, and the next
// ones say what the spots are.
bool isSampleFormat(const std::string& format) { return format == "s16" || format == "u8" || format == "f32"; }
bool isSpotFormat(const std::string& format) { return format == "plain" || format == "cluster" || format == "json"; }

// Reads --rate and --format into `raw` (left empty without --rate); --format
// names the samples' encoding or, with --spots, the spots' format. False,
// with what is wrong written, when either is badly given.
bool readRawFormat(const Options& options, std::optional<RawFormat>& raw) {
  // Without --format, s16 is assumed.
  const std::string format = options.value("--format", "s16");
  if (options.has("--format") && !isSampleFormat(format) && !isSpotFormat(format)) {
    reportError(kProgram, "--format takes s16, u8 or f32 (with --rate) or plain, cluster or json (with --spots), not \"" +
                              format + "\"");
    return false;
  }
  // Without --rate, only a sample encoding is refused, because a spot format needs no rate.
  if (!options.has("--rate")) {
    if (options.has("--format") && isSampleFormat(format)) {
      usageError(kProgram, "--format needs --rate");
      return false;
    }
    return true;
  }
  const std::string rate = options.value("--rate", "");
  const std::optional<double> hz = numberIn(rate, 1000, 1000000);
  if (!hz) {
    reportError(kProgram, "--rate takes a sample rate from 1000 to 1000000 Hz, not \"" + rate + "\"");
    return false;
  }
  // A spot format given with --rate means the samples are s16. So "--rate 8000 --format json"
  // reads s16 at 8000 Hz.
  const std::string encoding = isSpotFormat(format) ? "s16" : format;
  raw = RawFormat{*hz, encoding == "u8"    ? RawFormat::Encoding::u8
                      : encoding == "f32" ? RawFormat::Encoding::f32
                                          : RawFormat::Encoding::s16};
  return true;
}

// The mode the options choose.
int run(const Options& options, const std::optional<RawFormat>& raw, const SearchSettings& settings,
        OutputFile& console) {
  // --live, --serve and --iq are checked first, so with --all they still go to runLive, which
  // handles --all itself.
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
  // A status means parsing has already ended the run, either by reporting an error or by some
  // other outcome it decided.
  if (status) return *status;
  // Capturing takes the place of a named recording, so a capture run must have no operand and no
  // --rate.
  if (options.has("--capture")) {
    if (!options.has("--live") && !options.has("--serve")) return usageError(kProgram, "--capture needs --live");
    if (!options.operands().empty()) return usageError(kProgram, "--capture takes the place of a recording");
    if (options.has("--rate")) return usageError(kProgram, "--capture and --rate do not go together");
  } else if (options.operands().empty()) {
    reportError(kProgram, "name the recording to listen to (- for standard input)");
    return kBadArguments;
  }
  std::optional<RawFormat> raw;
  // The I/Q path skips readRawFormat, so raw stays empty. A spot format passed with --format is
  // still allowed here.
  if (options.has("--iq")) {
    if (!options.has("--all")) return usageError(kProgram, "--iq needs --all");
    if (options.has("--format") && isSampleFormat(options.value("--format", "")))
      return usageError(kProgram, "--iq names the samples' encoding itself: leave out --format");
    for (const char* audioOnly : {"--capture", "--dial"})
      if (options.has(audioOnly)) return usageError(kProgram, std::string("--iq and ") + audioOnly + " do not go together");
  } else if (!readRawFormat(options, raw)) {
    return kBadArguments;
  }
  // Copying modes refuse every option that only the sentence search uses.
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
  // When --format is absent the value is "", which isSpotFormat rejects, so this check only
  // applies when --format is given.
  if (isSpotFormat(options.value("--format", "")) && !options.has("--spots"))
    return usageError(kProgram, "--format " + options.value("--format", "") + " needs --spots");
  for (const char* spotting : {"--spotter", "--respot", "--heard", "--start"})
    if (options.has(spotting) && !options.has("--spots") && !options.has("--serve"))
      return usageError(kProgram, std::string(spotting) + " needs --spots or --serve");
  // An empty picture name is refused here, before any mode runs.
  if (options.has("--waterfall") && options.value("--waterfall", "").empty())
    return usageError(kProgram, "--waterfall takes the name of the picture to write");
  // runAll reads the recording twice, so a stream that cannot be reread is refused. The live modes
  // read the sound only once.
  if (options.has("--all") && !options.has("--live") && !options.has("--serve") && !options.has("--iq") &&
      !options.operands().empty() &&
      namesAStream(options.operands().front()))
    return usageError(kProgram, "--all reads the recording twice: name a file, or add --live");
  // The mode runs inside runSentenceJob, which supplies the search settings and the console it
  // writes to.
  return runSentenceJob(kProgram, options, [&](const SearchSettings& settings, OutputFile& console) {
    return run(options, raw, settings, console);
  });
}
