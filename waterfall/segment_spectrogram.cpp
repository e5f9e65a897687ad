/*
 * Turns a stream of I/Q pairs into spectrogram frames. push gathers pairs until a whole frame is
 * pending; frameDone windows them, runs the FFTW plan and sums the power into rows; push then
 * drops one hop of pairs, so each frame overlaps the last by three quarters. The Fft buffers and
 * plan are made once in the constructor and reused for every frame.
 */
#include "segment_spectrogram.hpp"

#include <fftw3.h>

#include <algorithm>

#include "spectrum.hpp"

namespace {

constexpr std::size_t kHopsPerFrame = 4;

Spectrogram::Axes axesOf(double rate, std::size_t size, std::size_t hop, std::size_t binsPerRow) {
  // Each row is binsPerRow transform bins wide: with rate 96000 and size 4096, bins are 23.4 Hz,
  // and binsPerRow 2 makes rows 46.9 Hz wide.
  const double binWidth = rate / static_cast<double>(size);
  const double rowWidth = binWidth * static_cast<double>(binsPerRow);
  // Row 0 sums the bins from -rate/2 up; its centre lies half a row above.
  return {static_cast<double>(hop) / rate, static_cast<double>(size - hop) / 2 / rate,
          -rate / 2 + (rowWidth - binWidth) / 2, rowWidth, size / binsPerRow, 1};
}

}  // namespace

struct SegmentSpectrogram::Fft {
  fftwf_complex* in;
  fftwf_complex* out;
  fftwf_plan plan;
  explicit Fft(std::size_t size)
      : in(fftwf_alloc_complex(size)),
        out(fftwf_alloc_complex(size)),
        plan(fftwf_plan_dft_1d(static_cast<int>(size), in, out, FFTW_FORWARD, FFTW_ESTIMATE)) {}
  ~Fft() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;
};

SegmentSpectrogram::SegmentSpectrogram(double rate)
    : size_(powerOfTwoFrame(rate, kSegmentFrameSeconds)),
      hop_(size_ / kHopsPerFrame),
      binsPerRow_(std::max<std::size_t>(1, size_ / kMostSegmentRows)),
      fft_(std::make_unique<Fft>(size_)),
      window_(hannWindow(size_)),
      spectrogram_(axesOf(rate, size_, hop_, binsPerRow_)),
      rows_(size_ / binsPerRow_, 0.0) {}

SegmentSpectrogram::~SegmentSpectrogram() = default;

void SegmentSpectrogram::push(std::span<const std::complex<float>> pairs) {
  for (const std::complex<float> pair : pairs) {
    pending_.push_back(pair);
    if (pending_.size() < size_) continue;
    frameDone();
    // Dropping hop_ pairs leaves size_ - hop_ pending, so the next frame is done after hop_ more
    // pairs.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(hop_));
  }
}

// The frame's power, its bins from -rate/2 up (the transform's upper half
// first), summed into rows.
void SegmentSpectrogram::frameDone() {
  for (std::size_t i = 0; i < size_; ++i) {
    fft_->in[i][0] = pending_[i].real() * window_[i];
    fft_->in[i][1] = pending_[i].imag() * window_[i];
  }
  fftwf_execute(fft_->plan);
  std::fill(rows_.begin(), rows_.end(), 0.0);
  for (std::size_t k = 0; k < size_; ++k) {
    // FFTW puts the non-negative frequencies in the first half of its output and the negative ones
    // in the second. Shifting by size/2 maps output size/2 (-rate/2) to bin 0 and output 0 (DC) to
    // bin size/2.
    const std::size_t bin = (k + size_ / 2) % size_;  // 0 at -rate/2
    const double re = fft_->out[k][0], im = fft_->out[k][1];
    rows_[bin / binsPerRow_] += re * re + im * im;
  }
  spectrogram_.addFrame(rows_);
}
