#pragma once

#include <complex>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "progress.hpp"
#include "soft_keying.hpp"
#include "spectrum.hpp"
#include "timing.hpp"

// How the listening goes; each constant names the benchmark that set it.
struct ListenSettings {
  // The tone is judged a segment at a time, from the spectra of the
  // segments around it (so a drifting tone is followed): this long...
  double segmentSeconds = 1.0;
  // ...looking this many segments after it and this many before it...
  std::size_t segmentsAround = 2, segmentsBefore = 2;
  // ...the nearer ones weighing more (the segment itself 3, the next ones
  // 2, the farthest 1). A tone drifting 100 Hz in 9 s (bench/impairments.py
  // dev) summed evenly over 5 s was judged 14 Hz off where the line's
  // keying was thick on one side, and the line read "ur2k ve5ne een 431"
  // for "ur2kv 5nn 431"; weighed and read at a frequency moving evenly
  // across each segment (mix), exactly. bench/limit.py dev's whole file
  // reads ebook2cw, cw and weighting 45 as before or up to 0.3 points
  // better, weighting 40 at -9 dB 1.3 points worse (four lines of fifteen
  // read differently). The live copy weighs them evenly.
  bool nearerWeighMore = true;
  // ...and moving at most this far from one segment to the next. A drift
  // of 4 Hz a word moves under 2 Hz a second; bench/radio.py's drift
  // recordings set it, well above that.
  double trackReachHz = 25;
  // Sound kept, waiting for the first tone, before the earliest of it is
  // read at the strongest frequency so far (bounds the memory before a
  // tone is heard).
  double longestWaitSeconds = 30;
  // The first look at the keying, to learn the speed: a window of 20 ms,
  // narrow enough in frequency to keep out most noise, short enough to
  // keep apart the marks of 35 words per minute; pieces shorter than 10
  // ms are glitches.
  double roughWindowMs = 20;
  double roughGlitchMs = 10;
  // The next looks use a window of a third of a dot (within 5–30 ms),
  // which keeps out more noise at slow speeds and blurs fast ones less;
  // pieces under 0.3 dot are glitches, and the threshold follows the
  // levels of 12 dots around each moment (within 0.6–2 s), so it rides
  // through fading. They are repeated while the dot found moves by a
  // fifth, at most kMostLooks times: at 40 wpm and over, the first look
  // blurs the marks together. Set on bench/radio.py development sets
  // (speed) and bench/hearing.py's (fading every 10 s: with a reach of a
  // fixed 2 s, 42% of --signal's characters were wrong; with 12 dots, 0.4%).
  // The reach trades fading against deep noise: on bench/listening.py dev
  // at 3 dB (standard spacing, 20 sentences) 12 dots get 8 first lines
  // right, 18 dots 10, 25 dots 12, while fading's errors grow to 12% and
  // 24%.
  double windowDots = 1.0 / 3;
  double shortestWindowMs = 5, longestWindowMs = 30;
  double glitchDots = 0.3;
  double reachDots = 12;
  double shortestReachMs = 600;
  int mostLooks = 3;
  // The keying read without a threshold (soft_keying.hpp), or by the
  // threshold's looks above.
  bool soft = true;
  SoftKeyingSettings softKeying;
  // How far a tone must stand out of the band's median power to be heard
  // (see strongestTone). The keying read without a threshold tells noise
  // from keying itself (SoftKeyingSettings::leastDotSnr), so it may listen
  // for fainter tones: noise alone, averaged over the segments around,
  // stands out by at most 1.5 (5 s of white noise, 20 Hz bins); a keyed
  // tone at -12 dB in 2.4 kHz by about 4.
  double leastToneStrength = kLeastSoftToneStrength;
  static constexpr double kLeastSoftToneStrength = 3.0;
};

// How the listening went: heard, or why nothing could be read from the
// sound pushed.
enum class Hearing { heard, noSound, silence, noTone, noMarks };

struct Listened {
  Heard heard;
  Hearing hearing = Hearing::heard;  // heard when `heard` holds marks, else why not
  double frequency = 0;              // Hz, the tone's at the end
};

// Listens to sound pushed block by block: follows the tone through its
// spectrum, a segment at a time, and keeps for every millisecond only the
// tone's I/Q sum, so the memory grows by a few bytes a millisecond, not
// with the samples. finish() reads the keying and its timing from them.
class Listener {
 public:
  explicit Listener(double rate, ListenSettings settings = {});

  // Digital silence before the sound begins is not read, its time kept:
  // the first sum is of the millisecond the sound begins in.
  void push(std::span<const float> samples);

  // What the sound pushed says in Morse, or why nothing can be read; from
  // the sums still kept (see forgetSumsBefore), which the reading without
  // a threshold takes (none are kept after).
  Listened finish(const ProgressReport& progress = {});

  // For reading as the sound comes: the tone's I/Q sums read so far, one
  // per millisecond of sound (hop() samples), the first at forgotten() ms.
  // The tone of a segment is judged from the segments after it too, so the
  // sums lag the sound pushed by up to segmentsAround + 2 segments (1 where
  // there are none after it).
  std::span<const std::complex<float>> sums() const { return sums_; }
  std::size_t forgotten() const { return forgotten_; }
  std::size_t sumsHeard() const { return forgotten_ + sums_.size(); }
  std::size_t hop() const { return hop_; }
  // Lets the sums of the sound before `ms` go, bounding the memory.
  void forgetSumsBefore(std::size_t ms);
  // The end of the sound: every segment still waiting is read.
  void drain();
  // How the listening goes so far: heard once a tone is there, else why
  // not (noMarks is for the reading of the keying to tell).
  Hearing hearing() const;
  // The tone followed, or the strongest so far; none when there is none.
  std::optional<double> frequency() const;

 private:
  struct Segment {
    std::vector<float> samples;
    std::vector<double> power;
  };

  // One sample of the sound begun.
  void take(float sample);
  void frameDone();
  void segmentDone();
  // The segment being gathered joins those waiting for their tone.
  void closeSegment();
  // Reads the earliest waiting segment at a frequency moving evenly from
  // `from` to `to` across it, and keeps its spectrum.
  void readFront(double from, double to);
  void readFront(double frequency) { readFront(frequency, frequency); }
  // The first tone's frequency when segment `at` of those waiting shows it,
  // and the segments after it too (kSegmentsShowingFirstTone in all, or as
  // many as a sound `ending` has).
  std::optional<double> firstToneAt(std::size_t at, bool ending) const;
  // Chosen, not tuned: in listening_test's crackle (130 bursts in 40 s)
  // two half-second segments in a row showed a tone by chance, three none;
  // bench/live.py's delay (first character 2.88 s, median 0.55 s) and
  // bench/radio.py's held-out lines were measured with it, as before it.
  static constexpr std::size_t kSegmentsShowingFirstTone = 3;
  // Reads the earliest segment waiting as silence, its time kept.
  void readFrontAsSilence();
  void settle(bool ending);
  std::optional<Tone> toneAround(std::size_t pending, std::optional<double> near) const;
  void mix(const Segment& segment, double from, double to);

  double rate_;
  ListenSettings settings_;
  FrameSpectrum spectrum_;
  std::size_t hop_;
  std::size_t segmentFrames_;
  Segment current_;
  std::size_t framesInCurrent_ = 0;
  std::deque<Segment> pending_;              // waiting for their tone
  std::deque<std::vector<double>> before_;   // the spectra of the last segments read
  std::vector<double> wholePower_;           // the spectrum of all the sound
  std::optional<double> frequency_;
  std::optional<double> mixedLast_;          // the frequency the last segment read ended at
  std::complex<double> phase_ = 1.0;
  std::complex<double> partial_ = 0.0;
  std::size_t inPartial_ = 0;
  std::vector<std::complex<float>> sums_;    // the tone's I/Q sum, one per ms
  std::size_t forgotten_ = 0;                // ms of sums let go before sums_[0], or never made
  bool soundBegun_ = false;                  // past the silence before the sound
  std::size_t silentSamples_ = 0;            // before it
  double energy_ = 0;
  double samples_ = 0;
};

// The keying behind the tone's sums (one per ms of `hop` samples): a rough
// first look to learn the speed, then looks at that speed (see
// ListenSettings). `progress` hears the looks.
Keying keyingOfSums(std::span<const std::complex<float>> sums, std::size_t hop, const ListenSettings& settings,
                    const ProgressReport& progress = {});

// Every sample of `recording` pushed through a Listener.
Listened listenTo(const std::vector<float>& samples, double rate, const ListenSettings& settings = {});
