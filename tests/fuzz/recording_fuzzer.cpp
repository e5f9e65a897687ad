// Fuzzes listening: whatever the bytes (a recording, or headerless samples),
// a recording is read (from memory, and from front to back as a pipe is
// read live) or refused
// with an AudioError, and what is read goes through the whole listening
// (the Listener morse_listen uses: tone, level, keying, timing) without a
// crash: marks are dots and dashes, one gap reading per space, each a
// probability. The same sound read as it comes (the LiveListener of
// morse_listen --live) gives symbols in order, each after the one before,
// and the copy written from them is whole; the skimmer finds stations in
// the passband, each with marks, and the waterfall of the sound with their
// traces is drawn or refused with a reason; the live skimmer gives each
// channel's symbols in order. Headerless samples are also read as a
// segment's I/Q: each part in [-1, 1], each station's symbols in order.

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio_source.hpp"
#include "alphabet.hpp"
#include "copy_writer.hpp"
#include "listener.hpp"
#include "live_listener.hpp"
#include "iq_source.hpp"
#include "live_skimmer.hpp"
#include "segment_skimmer.hpp"
#include "skimmer.hpp"
#include "band_traces.hpp"
#include "segment_spectrogram.hpp"
#include "sound_spectrogram.hpp"
#include "station_trace.hpp"
#include "waterfall_picture.hpp"

namespace {

bool isProbability(const GapEvidence::Costs& costs) {
  double total = 0;
  for (float cost : costs) total += std::exp(-cost);
  return std::abs(total - 1) < 1e-3;
}

// The same bytes read from front to back, as a pipe is read live: the
// same rate, and samples in range, or an AudioError.
void readAsAStream(const std::string& bytes, double rate) {
  std::FILE* in = std::tmpfile();
  if (in == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), in);
  std::rewind(in);
  try {
    AudioSource stream = AudioSource::fromStream(in, "\"fuzz stream\"");
    if (stream.rate() != rate) std::abort();
    std::vector<float> block;
    std::size_t samples = 0;
    for (stream.read(block); !block.empty() && samples < 400000; stream.read(block)) {
      for (float sample : block)
        if (!(sample >= -1.0f && sample <= 1.0f)) std::abort();
      samples += block.size();
    }
  } catch (const AudioError&) {
  }
  std::fclose(in);
}

// `bytes` as I/Q pairs of a 16 kHz segment, through the segment skimmer.
void readAsIq(const std::string& bytes, RawFormat::Encoding encoding) {
  IqSource iq = IqSource::fromBytes(bytes, "\"fuzz\"", {16000, encoding});
  SegmentSkimmer skimmer(iq.rate());
  SegmentSpectrogram spectrogram(iq.rate());
  BandTraces traces;
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  std::vector<std::complex<float>> block;
  for (iq.read(block, 1600); !block.empty(); iq.read(block, 1600)) {
    for (const std::complex<float> pair : block)
      if (!(std::abs(pair.real()) <= 1.0f && std::abs(pair.imag()) <= 1.0f)) std::abort();
    skimmer.push(block, heard, closed);
    spectrogram.push(block);
    traces.add(heard, skimmer.channels());
  }
  const std::size_t before = heard.size();
  skimmer.finish(heard);
  traces.add(std::vector<ChannelSymbol>(heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end()),
             skimmer.channels());
  const Picture picture = drawWaterfall(spectrogram.spectrogram(), traces.traces(skimmer.keyingUnitSeconds(), nullptr));
  if (picture.error.empty() && picture.png.substr(1, 3) != "PNG") std::abort();
  for (std::size_t i = 0; i < heard.size(); ++i)
    for (std::size_t j = i + 1; j < heard.size(); ++j)
      if (heard[j].channel == heard[i].channel) {
        if (heard[j].symbol.startMs < heard[i].symbol.endMs) std::abort();
        break;
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    // A first byte of 0xff reads the rest as headerless samples, its next
    // byte choosing the encoding; anything else is a recording's bytes.
    const bool raw = size >= 2 && data[0] == 0xff;
    const std::string bytes = raw ? std::string(reinterpret_cast<const char*>(data + 2), size - 2)
                                  : std::string(reinterpret_cast<const char*>(data), size);
    const RawFormat format{8000, static_cast<RawFormat::Encoding>(raw ? data[1] % 3 : 0)};
    AudioSource audio = raw ? AudioSource::fromRawBytes(bytes, "\"fuzz\"", format)
                            : AudioSource::fromBytes(bytes, "\"fuzz\"");
    if (!raw) readAsAStream(bytes, audio.rate());
    if (raw) readAsIq(bytes, format.encoding);
    if (!(audio.rate() > 0)) std::abort();
    Listener listener(audio.rate());
    LiveListener live(audio.rate(), liveListenSettings());
    std::vector<HeardSymbol> symbols;
    Skimmer skimmer(audio.rate());
    SoundSpectrogram spectrogram(audio.rate());
    LiveSkimmer liveSkimmer(audio.rate());
    std::vector<ChannelSymbol> channelSymbols;
    std::vector<std::size_t> closed;
    std::vector<std::vector<float>> blocks;
    std::vector<float> block;
    std::size_t samples = 0;
    for (audio.read(block); !block.empty() && samples < 400000; audio.read(block)) {
      skimmer.survey(block);
      spectrogram.push(block);
      blocks.push_back(block);
      for (float sample : block)
        if (!(sample >= -1.0f && sample <= 1.0f)) std::abort();
      samples += block.size();
      listener.push(block);
      live.push(block, symbols);
      liveSkimmer.push(block, channelSymbols, closed);
    }
    live.finish(symbols);
    liveSkimmer.finish(channelSymbols);
    for (std::size_t i = 0; i < channelSymbols.size(); ++i)
      for (std::size_t j = i + 1; j < channelSymbols.size(); ++j)
        if (channelSymbols[j].channel == channelSymbols[i].channel) {
          if (channelSymbols[j].symbol.startMs < channelSymbols[i].symbol.endMs) std::abort();
          break;
        }
    for (const std::vector<float>& again : blocks) skimmer.listen(again);
    std::vector<Trace> traces;
    for (const Station& station : skimmer.stations()) {
      if (station.heard.morse.empty() || !(station.frequency > 0 && station.frequency < audio.rate() / 2))
        std::abort();
      traces.push_back(traceOf(station, skimmer.keyingUnitSeconds(), nullptr));
    }
    const Picture picture = drawWaterfall(spectrogram.spectrogram(), traces);
    if (picture.error.empty() == picture.png.empty()) std::abort();
    CopyWriter copy(Alphabet::international(), nullptr);
    std::string written;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const HeardSymbol& symbol = symbols[i];
      if ((symbol.symbol != '.' && symbol.symbol != '-') || symbol.endMs < symbol.startMs) std::abort();
      if (i > 0 && (symbol.startMs < symbols[i - 1].endMs || !isProbability(symbol.gapBefore))) std::abort();
      written += copy.push(symbol.symbol, symbol.gapBefore);
    }
    written += copy.finish();
    if (symbols.empty() != written.empty()) std::abort();
    const Listened listened = listener.finish();
    const Heard& heard = listened.heard;
    if ((listened.hearing == Hearing::heard) == heard.morse.empty()) std::abort();
    if (listened.hearing == Hearing::heard && !(listened.frequency > 0 && listened.frequency < audio.rate() / 2))
      std::abort();
    if (heard.morse.find_first_not_of(".-") != std::string::npos) std::abort();
    if (!heard.morse.empty() && heard.gapCosts.size() + 1 != heard.morse.size()) std::abort();
    for (const auto& costs : heard.gapCosts)
      if (!isProbability(costs)) std::abort();
  } catch (const AudioError&) {
  }
  return 0;
}
