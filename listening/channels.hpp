#pragma once

#include <complex>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "keying.hpp"
#include "spectrum.hpp"

// What both skimmers share: finding channels in the band's spectrum, and
// mixing each channel down to a narrow band of its own.

// Seconds in which a frequency must be a peak to be a channel, and how far
// apart two channels must lie. A channel lies on its spectrum bin (16 Hz
// wide at 8 kHz), so stations 60 Hz apart may be placed 55 Hz apart: with
// 60 the weaker of bench/close_pairs.py dev (16 pairs 60-75 Hz apart,
// seed 5, the weaker at 0-6 dB, the stronger at 12-20) was often never
// opened, and read 11.2% of its characters wrong against 1.7% with 45
// (each read through the sharper low-pass, the clicks taken out). A keyed
// tone's sidebands nearer than that are told as its echo (keyedAlike).
inline constexpr std::size_t kLeastPeakSeconds = 2;
inline constexpr double kChannelSpacingHz = 45;
// A peak this much weaker than the strongest (in power summed over its
// seconds) is no station: a clean recording's own artefacts stand out of
// its silent band (call.flac: 33 and 39 dB under its tone); stations 20 dB apart
// are 100 times apart.
inline constexpr double kWeakestChannelShare = 1e-3;
// A channel with fewer marks is no station (a click, a carrier's edge).
inline constexpr std::size_t kLeastStationMarks = 8;
// Each channel's sums pass a low-pass filter of this many taps (ms), up to
// this frequency: a mark of 35 wpm (34 ms) keeps its shape.
inline constexpr std::size_t kChannelFilterTaps = 61;
inline constexpr double kChannelCutoffHz = 40;
// A channel beside a stronger station is read through a sharper low-pass:
// as much noise passes (61 Hz against 63), but a tone 55 Hz off is 55 dB
// down where it was 15, and 60 Hz off 79 where it was 20. Its tails ring
// longer (a mark's skirt is 33 dB down 20 ms after its end, where the
// other's is 52 dB), so it is kept to those channels. Set by
// bench/close_pairs.py dev (seed 5: 16 pairs 60-75 Hz apart, the weaker at 0-6 dB,
// the stronger at 12-20, radio_dev.txt lines, with the key clicks taken
// out as well): the weaker read 1.7% CER, against 29.1% through 61 taps.
inline constexpr std::size_t kSelectiveFilterTaps = 121;
inline constexpr double kSelectiveCutoffHz = 35;
// A channel that reads faster than this gives nothing: in a 20-minute
// band (bench/skimmer.py's development band, looped), a channel 93 Hz from
// a 34 wpm station read its sidebands as 75 wpm of "E" and "I"; a carrier
// swept across a channel read without a threshold keys 80 wpm or more
// (listening_test's swept carrier).
inline constexpr double kFastestChannelWpm = 65;
// A mark that starts this close (ms) to another's and ends no later than
// this after it is that keying heard again.
inline constexpr double kSameMarkMs = 15;

// The bins of one second's power spectrum (bins of `binWidth` Hz, from a
// sound of `rate`) that are peaks between 100 Hz and 4 kHz standing out
// of that band's median by kLeastToneStrength, or by less where they stand
// as far out of their own neighbourhood's too, and out of their
// neighbourhood's in any case (channels.cpp).
std::vector<std::size_t> peakBins(const std::vector<double>& power, double binWidth, double rate);

// The sound's power spectrum a second at a time (the FrameSpectrum frames
// of about a second summed), and that second's peaks (peakBins).
class SecondSpectra {
 public:
  explicit SecondSpectra(double rate);
  // The next sample; true when it completes a second, whose spectrum and
  // peaks then stand until the next call.
  bool push(float sample);
  const std::vector<double>& power() const { return power_; }
  const std::vector<std::size_t>& peaks() const { return peaks_; }
  std::size_t bins() const { return spectrum_.bins(); }
  double binWidth() const { return spectrum_.binWidth(); }

 private:
  double rate_;
  FrameSpectrum spectrum_;
  std::size_t framesPerSecond_;
  std::vector<float> frame_;
  std::size_t frames_ = 0;
  std::vector<double> power_, summing_;
  std::vector<std::size_t> peaks_;
};

// How often each bin was a peak, and its power summed over those seconds.
struct PeakCounts {
  std::vector<std::size_t> seconds;
  std::vector<double> power;
  explicit PeakCounts(std::size_t bins) : seconds(bins, 0), power(bins, 0.0) {}
  // Counts the peaks of one second's spectrum `power` (`sign` -1 takes a
  // second counted before away again).
  void add(const std::vector<std::size_t>& peaks, const std::vector<double>& power, int sign = 1);
};

// The channels the counts show (Hz), strongest first: bins that were peaks
// in at least kLeastPeakSeconds seconds and not kWeakestChannelShare under
// the strongest, no two within kChannelSpacingHz, each placed between its
// neighbours as their powers lean.
std::vector<double> channelsOf(const PeakCounts& counts, double binWidth);

// Mixes sound down at a channel's frequency: one I/Q sum per `hop` samples.
class ChannelMixer {
 public:
  ChannelMixer(double frequency, double rate, std::size_t hop);
  // True when the sample completes a sum, then in `sum`.
  bool push(float sample, std::complex<float>& sum);

 private:
  std::complex<double> phase_ = 1.0, turn_, partial_ = 0.0;
  std::size_t hop_, inPartial_ = 0;
};

// The channel low-pass's taps, their sum 1 (a steady tone keeps its level):
// a windowed sinc (Blackman) of `length` ms (odd) passing `cutoffHz`.
std::vector<double> channelFilterTaps(std::size_t length = kChannelFilterTaps, double cutoffHz = kChannelCutoffHz);
// The width (Hz) of the band of white noise whose power passes the channel's
// mixer and a low-pass of `taps`: the sum of the squared taps, sums one a
// millisecond; channelNoiseBandwidthHz for the usual low-pass.
double noiseBandwidthHzOf(const std::vector<double>& taps);
double channelNoiseBandwidthHz();

// A channel's sums through a low-pass filter as they come: by default a
// windowed sinc (Blackman) of kChannelFilterTaps ms passing kChannelCutoffHz. Its window
// keeps a station 150 Hz away some 60 dB down, where the level's own
// moving sum (a boxcar) keeps it only 25-30 dB down. Each output lags its
// input by half the filter, the sums before the first and after the last
// taken as 0.
class ChannelFilter {
 public:
  explicit ChannelFilter(std::vector<double> taps = channelFilterTaps());
  // The next sum in; the filtered sum half the filter back, once there is one.
  bool push(std::complex<float> sum, std::complex<float>& filtered);
  // The end of the sums: the filtered sums still owed.
  std::vector<std::complex<float>> finish();

 private:
  std::vector<double> taps_;
  std::deque<std::complex<float>> recent_;  // the last taps, oldest first
  std::size_t pushed_ = 0, given_ = 0;
  std::complex<float> output() const;
};

// A channel lies where its peak's spectrum bin does (16 Hz wide at 8 kHz),
// so its station may key a few Hz off it; read without a threshold, sums
// 6 Hz off lost a strong station's spaces inside letters (listening_test's
// two stations: 24.6 wpm read for 22), 10 Hz off its start.
// centreOnTone turns them back, by at most this much.
inline constexpr double kChannelOffsetReachHz = 15;
// Turns `sums` (one a millisecond, low-passed) by the tone's offset from
// the frequency they were mixed at: read off the turn from each sum to the
// next, summed over all of them, so the keyed tone weighs by its power and
// the noise (low-passed, its turns near none) pulls toward no offset;
// within kChannelOffsetReachHz. Returns the offset (Hz) turned away.
double centreOnTone(std::span<std::complex<float>> sums);

// The same where stations key in turn on one channel some Hz apart (the
// two sides of a contact): where the tone of kToneMovedBlocks or more
// blocks of kToneBlockMs lies kToneMovedHz or more from the whole's, each
// block is turned by its own tone's offset (a block without a tone by its
// nearest with one's), else all by the whole's, as centreOnTone turns
// them. Returns the whole's offset (Hz).
double centreOnTones(std::span<std::complex<float>> sums);
// A block's turn from each sum to the next holds a tone where it is
// kToneOverQuietTurn times the turn of the quietest 1/kQuietBlocksShare
// of the blocks, which low-passed noise alone gives: a contact's quiets
// between its sides, 1.5 s of 57 s, were fewer than a fifth of its
// blocks, and its weaker side, 15.8 dB over the noise in the channel, read
// 10 times their turn. A tone 4 Hz off turns a dot of 60 ms
// by a quarter of a cycle, which costs its matched sum 1 dB: under that,
// the whole's offset serves. Chosen, not tuned.
inline constexpr std::size_t kToneBlockMs = 250, kToneMovedBlocks = 4, kQuietBlocksShare = 20;
inline constexpr double kToneMovedHz = 4, kToneOverQuietTurn = 4;


// How much the tone's frequency moves within a mark, in Hz: the median,
// over the marks of `keying` (in sums) at least kLeastChirpMarkMs long, of
// the difference between the frequency of each mark's second half and its
// first's (from the turn of the channel's sums, one per `secondsPerSum`).
// A keyed station holds its frequency through a mark (a drift of a few Hz
// a second moves it well under 1 Hz); a carrier swept across the band
// (a VFO tuned) crosses the channel within each "mark", from one edge of
// its passband to the other. Infinite when fewer than kLeastChirps marks
// are long enough to tell: no station's keying is so.
double medianChirpHz(std::span<const std::complex<float>> sums, const Keying& keying, double secondsPerSum);
// The same for one mark, sums [from, to): the second half's frequency less
// the first's, in Hz; nothing for a mark too short to tell.
std::optional<double> chirpHz(std::span<const std::complex<float>> sums, std::size_t from, std::size_t to,
                              double secondsPerSum);
// Chosen, not tuned: a dot at 60 wpm, and as few marks as a median needs.
inline constexpr double kLeastChirpMarkMs = 20;
inline constexpr std::size_t kLeastChirps = 3;
// Above this a channel's marks are a carrier sweeping by, no station: a
// fifth of the passband (kChannelCutoffHz each side). Chosen, not tuned:
// listening_test's swept carrier moves 30-70 Hz within a mark, keyed
// stations at 0 dB well under 1 Hz.
inline constexpr double kSweptChirpHz = 8;

// Whether `marks` are those of `other` (sorted by start): the same keying
// heard again (a harmonic, a mixing product, a sideband, a neighbour's
// leak). `yes` when more than half of them start within kSameMarkMs of one
// of `other`'s and end no later than kSameMarkMs after it (an echo, or a
// leak heard only at its strongest, lies within the mark it repeats), and
// chance alone would have as many start so with a probability under
// kAlikeByChance; `no` when at most half do; `unsure` between, too few
// marks yet to tell an echo from luck.
//
// Why the ends count too: two senders at the same speed keying at once
// (ebook2cw in bench/skimmer.py's bands, two keyers at 25 wpm) start their
// marks on grids a dot apart; where the grids meet within kSameMarkMs,
// half of one's starts fell on the other's and a 15 dB station was taken
// for the echo of an 11 dB one. Their marks' lengths are their own: where
// one keys a dash and the other a dot, the dash outlasts the dot. (Asking
// that the ends meet as well lost more: a channel beside a strong station
// reads its clicks as short marks at its edges, no longer told as echoes;
// bench/iq_band.py dev 5.7% CER against 4.2%.)
//
// Why chance is weighed: a start falls within kSameMarkMs of one of
// `other`'s by chance as often as those windows cover `other`'s span (2 *
// kSameMarkMs times its starts a ms): some 3 times in 10 beside a 40 wpm
// station. So more than half of 8 starts do, by chance, about once in 20
// judgements of two unrelated fast stations, and a station judged again
// and again as a segment streams was taken for another's echo within a
// minute (bench/iq_band.py: 5 stations of 30 fell silent mid-line). An
// echo's starts all fall together, so it is told once it has some 15.
enum class Alike { no, unsure, yes };
Alike keyedAlike(const std::vector<MarkSpan>& marks, const std::vector<MarkSpan>& other);
// Chosen, not tuned: a pair of stations judged 5 times a second stays
// under one false echo a day among 30 stations.
inline constexpr double kAlikeByChance = 1e-8;
