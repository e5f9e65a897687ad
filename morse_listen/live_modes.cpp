#include <unistd.h>

#include <algorithm>
#include <complex>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "band_lines.hpp"
#include "band_output.hpp"
#include "band_traces.hpp"
#include "interruption.hpp"
#include "iq_source.hpp"
#include "live_copy.hpp"
#include "live_listener.hpp"
#include "live_skimmer.hpp"
#include "segment_skimmer.hpp"
#include "messages.hpp"
#include "modes.hpp"
#include "search_options.hpp"
#include "segment_spectrogram.hpp"
#include "waterfall_file.hpp"

namespace {

// The rate asked of the sound system: the tone lies well below 4 kHz.
constexpr double kCaptureRate = 8000;

std::string captureLabel(const std::string& source) { return "the capture source \"" + source + "\""; }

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

// I/Q is read in blocks of this long: the channels' skimmers share each
// block between two threads (chosen, not tuned: a thread started per block
// costs little beside 0.1 s of a segment's channels; bench/iq_band.py's
// real-time factor 0.32).
constexpr double kIqBlockSeconds = 0.1;

// --waterfall of an I/Q segment: the whole segment's spectrum and each
// station's marks and copy, kept as the segment comes and drawn once it
// ends (or is interrupted: a radio's stream ends no other way).
struct SegmentPicture {
  SegmentPicture(std::string pictureName, double rate) : name(std::move(pictureName)), spectrogram(rate) {}
  std::string name;
  SegmentSpectrogram spectrogram;
  BandTraces traces;
};

// A band read as it comes from `source` (AudioSource or IqSource) by
// `skimmer` (LiveSkimmer or SegmentSkimmer): a line of copy for each
// station, tagged with its channel (or its spots); with --serve, the spots
// served too; with `picture` (I/Q only), the segment's waterfall.
template <class Source, class Skimmer, class Sample>
int skimBand(const BandSettings& settings, Source& source, Skimmer& skimmer, double blockSeconds,
             const std::string& label, const ModelAndWords& loaded, OutputFile& console,
             SegmentPicture* picture = nullptr) {
  std::optional<SpotServer> server;
  if (settings.serve) {
    try {
      server.emplace(*settings.serve);
    } catch (const ServerError& error) {
      return reportError(kProgram, error.what());
    }
    warn(kProgram, "serving spots on " + settings.serve->address + ":" + std::to_string(server->port()));
  }
  BandLines band(loaded.speller.get(), skimmer.keyingUnitSeconds());
  BandOutput output(settings, server ? &*server : nullptr);
  const auto write = [&](std::vector<CopyLine> lines) {
    for (const std::string& line : output.take(std::move(lines))) {
      {
        HoldInterruptions whole;
        console.write(line);
        console.flush();
      }
      console.throwIfFailed();
    }
    if (server)
      for (const std::string& note : server->takeNotes()) warn(kProgram, note);
  };
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  InterruptionsEndInput ending;
  const auto finish = [&] {
    ending.inputEnded();
    // The channels as they stand before the end closes them, then what it gave.
    if (picture) picture->traces.add({}, skimmer.channels());
    skimmer.finish(heard);
    if (picture) picture->traces.add(heard, skimmer.channels());
    write(band.finish(heard, skimmer.channels()));
    if (server) server->close();
  };
  try {
    std::vector<Sample> block;
    const auto blockSamples = std::max<std::size_t>(16, static_cast<std::size_t>(source.rate() * blockSeconds));
    for (source.read(block, blockSamples); !block.empty() && !interruptionPending();
         source.read(block, blockSamples)) {
      skimmer.push(block, heard, closed);
      if constexpr (std::is_same_v<Sample, std::complex<float>>)
        if (picture) {
          picture->spectrogram.push(block);
          picture->traces.add(heard, skimmer.channels());
        }
      write(band.update(heard, closed, skimmer.channels()));
      heard.clear();
      closed.clear();
    }
  } catch (const AudioError& error) {
    finish();
    return reportError(kProgram, error.what());
  }
  finish();
  if (!band.heardAny()) return reportError(kProgram, label + " holds no keyed signal");
  if (picture)
    if (const std::optional<int> failed =
            writeWaterfall(picture->name, picture->spectrogram.spectrogram(),
                           picture->traces.traces(skimmer.keyingUnitSeconds(), loaded.speller.get()),
                           settings.tuning, console))
      return *failed;
  console.close();
  return reportFailures(kProgram, {&console});
}

// --all read as the sound comes (--live, --serve, --iq).
int runLiveAll(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console) {
  const std::optional<BandSettings> settings = readBandSettings(options);
  if (!settings) return kBadArguments;
  if (settings->iq) {
    const std::string& name = options.operands().front();
    std::optional<SegmentPicture> picture;
    if (options.has("--waterfall")) {
      const std::string pictureName = options.value("--waterfall", "");
      if (const std::optional<int> refused = refuseWaterfall(pictureName, name)) return *refused;
      picture.emplace(pictureName, settings->iq->rate);
    }
    std::optional<IqSource> iq;
    try {
      iq.emplace(IqSource::open(name, quoted(name), *settings->iq));
    } catch (const AudioError& error) {
      return reportError(kProgram, error.what());
    }
    const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
    if (!loaded) return kFailed;
    SegmentSkimmer skimmer(iq->rate());
    return skimBand<IqSource, SegmentSkimmer, std::complex<float>>(*settings, *iq, skimmer, kIqBlockSeconds,
                                                                  quoted(name), *loaded, console,
                                                                  picture ? &*picture : nullptr);
  }
  std::string label;
  std::optional<AudioSource> audio = openLiveAudio(options, raw, label);
  if (!audio) return kFailed;
  const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
  if (!loaded) return kFailed;
  LiveSkimmer skimmer(audio->rate());
  return skimBand<AudioSource, LiveSkimmer, float>(*settings, *audio, skimmer, kLiveBlockSeconds, label, *loaded,
                                                   console);
}

}  // namespace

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
      write(copy->settled(
          {listener.settledMs(), listener.lastMarkEndMs(), listener.dotMs(), listener.wordEndsAfterMs()}));
    }
    listener.finish(heard);
    writeHeard();
    if (!listener.heardAny()) throw nothingHeard(listener.hearing(), label);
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
