/*
 * Reads a whole recording of a band and writes every station's copy, in two passes over the same
 * sound. The first pass surveys the sound, and feeds the spectrogram when --waterfall is given.
 * The second pass listens with the same skimmer, which must follow the survey. Once both passes
 * end, the stations found are turned into lines, or into spots picked in time order, through a
 * BandOutput with no server. Each station's trace then goes into the waterfall picture.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "band_output.hpp"
#include "messages.hpp"
#include "modes.hpp"
#include "search_options.hpp"
#include "skimmer.hpp"
#include "sound_spectrogram.hpp"
#include "station_lines.hpp"
#include "station_trace.hpp"
#include "waterfall_file.hpp"

int runAll(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console) {
  const std::optional<BandSettings> settings = readBandSettings(options);
  if (!settings) return kBadArguments;
  // main refuses a run with no operand unless --capture is given, and --capture sends the run
  // elsewhere, so here an operand is always there.
  const std::string& name = options.operands().front();
  const std::string pictureName = options.value("--waterfall", "");
  // The picture name is refused before any sound is read, so a bad name costs no pass over the
  // recording.
  if (!pictureName.empty())
    if (const std::optional<int> refused = refuseWaterfall(pictureName, name)) return *refused;
  const auto failStart = [&](const std::string& why) { return reportError(kProgram, why); };
  std::vector<Station> stations;
  std::optional<Skimmer> skimmer;
  std::optional<SoundSpectrogram> spectrogram;
  try {
    std::vector<float> block;
    // Each pass opens the recording afresh, which is why main refuses a stream here: it could not
    // be read a second time.
    for (const bool listening : {false, true}) {
      AudioSource audio = openAudio(name, raw);
      // The skimmer is built only once, from the first opening's rate, so both passes must give
      // sound at that rate.
      if (!skimmer) skimmer.emplace(audio.rate());
      // The spectrogram is fed only during the survey pass, so the picture comes from a single
      // reading.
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
  // This mode never serves spots, since --serve always sends the run to the live modes.
  BandOutput output(*settings, nullptr);
  if (settings->spots) {
    // Spots are picked in the order the lines were heard, whatever their station.
    std::vector<CopyLine> lines;
    for (const Station& station : stations)
      for (CopyLine& line : linesOfStation(station, loaded->speller.get(), skimmer->keyingUnitSeconds()))
        lines.push_back(std::move(line));
    // A stable sort keeps equal times in station order. Lines at 3.0 s from station A and 3.0 s
    // from B stay A then B.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CopyLine& a, const CopyLine& b) { return a.seconds < b.seconds; });
    for (const std::string& line : output.take(std::move(lines))) console.write(line);
  } else {
    for (const Station& station : stations)
      for (const std::string& line :
           output.take(linesOfStation(station, loaded->speller.get(), skimmer->keyingUnitSeconds())))
        console.write(line);
  }
  if (spectrogram) {
    std::vector<Trace> traces;
    for (const Station& station : stations)
      traces.push_back(traceOf(station, skimmer->keyingUnitSeconds(), loaded->speller.get()));
    if (const std::optional<int> failed =
            writeWaterfall(pictureName, spectrogram->spectrogram(), traces, settings->tuning, console))
      return *failed;
  }
  console.close();
  return reportFailures(kProgram, {&console});
}
