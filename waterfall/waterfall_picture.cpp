/*
 * Renders a Spectrogram and its traces to a PNG with cairo. drawWaterfall sizes an RGB24 surface
 * to one pixel per column and pixelsPerBin rows per bin, plus margins. It paints the background
 * and writes the power pixels straight into the surface's memory. It then draws the traces clipped
 * to the plot, draws the axes over the margins and streams the PNG into a string. Layout maps
 * seconds and Hz to the pixel positions used by both trace and axis drawing, and any cairo error
 * becomes a Picture holding only an error message.
 */
#include "waterfall_picture.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// Margins around the plot in pixels, leaving room for the frequency labels on the left and the
// time labels below.
constexpr int kLeft = 56, kRight = 16, kTop = 12, kBottom = 30;
// The darkest colour lies this far under the median power (so noise shows
// dim, not black), and at most this far under the strongest.
constexpr double kBelowMedianDb = 6, kWidestRangeDb = 70;
constexpr double kFontPixels = 11;
// Frequency ticks lie at least this far apart (pixels), a round number of
// Hz apart.
constexpr double kLeastHzTickPixels = 40;
// Time ticks lie at least this far apart (pixels), a round number of
// seconds apart.
constexpr double kLeastTickPixels = 90;

struct Rgb {
  double r, g, b;
};

// Dark blue through cyan and yellow to white.
Rgb colourOf(double value) {
  static constexpr std::array<std::pair<double, Rgb>, 5> kStops{{{0.0, {0.0, 0.0, 0.12}},
                                                                 {0.35, {0.0, 0.18, 0.55}},
                                                                 {0.6, {0.0, 0.7, 0.8}},
                                                                 {0.82, {1.0, 0.9, 0.15}},
                                                                 {1.0, {1.0, 1.0, 1.0}}}};
  value = std::clamp(value, 0.0, 1.0);
  std::size_t i = 1;
  while (i + 1 < kStops.size() && value > kStops[i].first) ++i;
  const auto& [lowAt, low] = kStops[i - 1];
  const auto& [highAt, high] = kStops[i];
  const double t = (value - lowAt) / (highAt - lowAt);
  return {low.r + t * (high.r - low.r), low.g + t * (high.g - low.g), low.b + t * (high.b - low.b)};
}

// The decibels drawn darkest and brightest.
std::pair<double, double> powerRange(const Spectrogram& spectrogram) {
  std::vector<float> all;
  all.reserve(spectrogram.columns() * spectrogram.bins());
  for (std::size_t c = 0; c < spectrogram.columns(); ++c)
    for (std::size_t k = 0; k < spectrogram.bins(); ++k) all.push_back(spectrogram.power(c, k));
  // An empty spectrogram gets a nominal range of 0 to 1 dB.
  if (all.empty()) return {0, 1};
  const auto middle = all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2);
  // nth_element puts the median at middle without a full sort. It leaves the other values
  // unordered, so max_element still scans them all.
  std::nth_element(all.begin(), middle, all.end());
  const double median = *middle;
  const double strongest = *std::max_element(all.begin(), all.end());
  // Power is floored at 1e-30, so a zero power maps to -300 dB instead of the log of zero.
  const auto decibels = [](double power) { return 10 * std::log10(std::max(power, 1e-30)); };
  const double top = decibels(strongest);
  // The bottom is the higher of the median less 6 dB and the strongest less 70 dB. For example, a
  // median of -40 dB with a strongest of 0 dB gives -46; a median of -90 dB gives -70.
  const double bottom = std::max(decibels(median) - kBelowMedianDb, top - kWidestRangeDb);
  // The top is kept at least 1 dB above the bottom, so the range that scales colour is never zero
  // wide.
  return {bottom, std::max(top, bottom + 1)};
}

// A round step of seconds whose ticks lie at least kLeastTickPixels apart.
double tickSeconds(double pixelsPerSecond) {
  // The first step that puts ticks at least kLeastTickPixels apart wins. At one column per 12 ms
  // (about 83 pixels a second), 1 s ticks at 83 px fall short, so 2 s ticks at 167 px are chosen.
  for (const double step : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1200.0, 1800.0, 3600.0})
    if (step * pixelsPerSecond >= kLeastTickPixels) return step;
  return 7200;
}

// A round step of Hz whose ticks lie at least kLeastHzTickPixels apart.
double tickHz(double pixelsPerHz) {
  for (const double step : {100.0, 200.0, 500.0, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5})
    if (step * pixelsPerHz >= kLeastHzTickPixels) return step;
  return 1e6;
}

struct Layout {
  const Spectrogram& spectrogram;
  int plotWidth, plotHeight;
  double x(double seconds) const {
    // With one pixel per column, x counts columns from the first column's start, after the left
    // margin.
    return kLeft + (seconds - spectrogram.firstColumnSeconds()) / spectrogram.columnSeconds();
  }
  double y(double hz) const {
    // Half a bin is added because binHz gives a bin's centre and its lower edge lies half a bin
    // below. y falls from the plot's bottom edge as frequency rises.
    const double bins = (hz - spectrogram.binHz(0)) / spectrogram.binWidthHz() + 0.5;
    return kTop + plotHeight - bins * spectrogram.pixelsPerBin();
  }
};

void paintSpectrogram(cairo_surface_t* surface, const Layout& layout) {
  const Spectrogram& spectrogram = layout.spectrogram;
  const auto [bottom, top] = powerRange(spectrogram);
  // The surface is flushed before its memory is written directly and marked dirty afterwards, so
  // cairo's own drawing and these raw writes agree.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::size_t c = 0; c < spectrogram.columns(); ++c)
    for (std::size_t k = 0; k < spectrogram.bins(); ++k) {
      const double decibels = 10 * std::log10(std::max<double>(spectrogram.power(c, k), 1e-30));
      const Rgb colour = colourOf((decibels - bottom) / (top - bottom));
      // RGB24 keeps each pixel as a native-endian 32-bit word with red in bits 16–23; the top byte
      // is unused.
      const auto pixel = 0xff000000u | static_cast<unsigned>(std::lround(colour.r * 255)) << 16 |
                         static_cast<unsigned>(std::lround(colour.g * 255)) << 8 |
                         static_cast<unsigned>(std::lround(colour.b * 255));
      const int x = kLeft + static_cast<int>(c);
      // Bin k fills the pixelsPerBin rows just above rowBelow, so bin 0 rests on the plot's bottom
      // edge and higher bins lie higher.
      const int rowBelow = kTop + layout.plotHeight - static_cast<int>(k) * spectrogram.pixelsPerBin();
      for (int row = rowBelow - spectrogram.pixelsPerBin(); row < rowBelow; ++row)
        reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride)[x] = pixel;
    }
  cairo_surface_mark_dirty(surface);
}

// Text in white with a dark edge, readable on any colour, its baseline's
// left end at (x, y).
void outlinedText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text.c_str());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2.5);
  // The 2.5-pixel black stroke outlines the glyphs. stroke_preserve keeps the path, so the fill
  // then paints the glyphs white over that outline.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

void drawTrace(cairo_t* cr, const Layout& layout, const Trace& trace) {
  const double y = layout.y(trace.frequency);
  cairo_set_source_rgba(cr, 1.0, 0.3, 0.3, 0.9);
  for (const Trace::Span& mark : trace.marks) {
    const double from = layout.x(mark.from);
    cairo_rectangle(cr, from, y - 1, std::max(1.0, layout.x(mark.to) - from), 2);
  }
  cairo_fill(cr);
  // Each piece where its marks begin, or just after the piece before when
  // that would overlap it.
  double free = 0;
  for (const Trace::Text& piece : trace.copy) {
    // Leading blanks are stripped from the text drawn. min turns npos for an all-blank piece into
    // an empty text, which is skipped.
    const std::size_t first = std::min(piece.text.find_first_not_of(' '), piece.text.size());
    const std::string text = piece.text.substr(first);
    if (text.empty()) continue;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // A piece that had leading blanks is kept at least half a font width past the end of the piece
    // before it, so the word gap still shows.
    const double x = std::max(layout.x(piece.seconds), free + (first > 0 ? kFontPixels / 2 : 0));
    outlinedText(cr, x, y - 6, text);
    // free is where the last piece drawn ends, by its advance.
    free = x + extents.x_advance;
  }
}

// A frequency axis tick's label: the audio's Hz, or the kHz on the air.
std::string frequencyLabel(double hz, const std::optional<RadioTuning>& tuning) {
  // Without a tuning, the label is the audio frequency truncated to whole Hz.
  if (!tuning) return std::to_string(static_cast<int>(hz));
  const double kiloHertz = tuning->onAirHz(hz) / 1000;
  char label[32];
  // Below 100000 kHz the label keeps one decimal, as in 7025.3; from there up it shows whole kHz.
  std::snprintf(label, sizeof label, kiloHertz < 1e5 ? "%.1f" : "%.0f", kiloHertz);
  return label;
}

void drawAxes(cairo_t* cr, const Layout& layout, const std::optional<RadioTuning>& tuning) {
  const Spectrogram& spectrogram = layout.spectrogram;
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, kLeft - 0.5, kTop - 0.5, layout.plotWidth + 1, layout.plotHeight + 1);
  cairo_stroke(cr);
  const double lowest = spectrogram.binHz(0), highest = spectrogram.binHz(spectrogram.bins() - 1);
  // For example, 3-pixel bins about 20 Hz wide give 0.15 px/Hz: 100 Hz steps (15 px) and 200 Hz
  // steps (30 px) fall short, so 500 Hz steps (75 px) are chosen, with ticks at 500, 1000 and so
  // on up to the top bin's centre.
  const double step = tickHz(spectrogram.pixelsPerBin() / spectrogram.binWidthHz());
  for (double hz = std::ceil(lowest / step) * step; hz <= highest; hz += step) {
    // Rounding, then adding 0.5, centres the 1-pixel line on a pixel row so it is drawn crisp.
    const double y = std::round(layout.y(hz)) + 0.5;
    cairo_move_to(cr, kLeft - 5, y);
    cairo_line_to(cr, kLeft, y);
    cairo_stroke(cr);
    const std::string label = frequencyLabel(hz, tuning);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    cairo_move_to(cr, kLeft - 8 - extents.x_advance, y + 4);
    cairo_show_text(cr, label.c_str());
  }
  cairo_move_to(cr, 4, kTop + 10);
  cairo_show_text(cr, tuning ? "kHz" : "Hz");
  const double every = tickSeconds(1 / spectrogram.columnSeconds());
  const double end = spectrogram.firstColumnSeconds() + static_cast<double>(spectrogram.columns()) * spectrogram.columnSeconds();
  // Time ticks count from second 0; ticks left of the plot, before the first column's start, are
  // skipped.
  for (double seconds = 0; seconds <= end; seconds += every) {
    const double x = std::round(layout.x(seconds)) + 0.5;
    if (x < kLeft) continue;
    const double base = kTop + layout.plotHeight;
    cairo_move_to(cr, x, base);
    cairo_line_to(cr, x, base + 5);
    cairo_stroke(cr);
    char label[32];
    std::snprintf(label, sizeof label, every < 1 ? "%.1f s" : "%.0f s", seconds);
    cairo_move_to(cr, x - 8, base + 18);
    cairo_show_text(cr, label);
  }
}

// Cairo's PNG stream callback, which appends each chunk to the std::string passed as closure.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

Picture failed(cairo_status_t status) {
  return {{}, std::string("cannot draw the waterfall: ") + cairo_status_to_string(status)};
}

}  // namespace

Picture drawWaterfall(const Spectrogram& spectrogram, const std::vector<Trace>& traces,
                      const std::optional<RadioTuning>& tuning) {
  // An empty spectrogram is refused before drawing: its surface would have no plot, and drawAxes
  // reads binHz(bins() - 1).
  if (spectrogram.columns() == 0 || spectrogram.bins() == 0)
    return {{}, "cannot draw the waterfall: the recording is too short or its rate too low"};
  const Layout layout{spectrogram, static_cast<int>(spectrogram.columns()),
                      static_cast<int>(spectrogram.bins()) * spectrogram.pixelsPerBin()};
  // Holding the surface and the context in unique_ptrs with cairo's destroy functions releases
  // them on every return path.
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kLeft + layout.plotWidth + kRight,
                                 kTop + layout.plotHeight + kBottom),
      cairo_surface_destroy);
  // cairo_image_surface_create reports failure through the surface's status, not through a null
  // pointer.
  if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
    return failed(status);
  const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.1);
  cairo_paint(cr.get());
  paintSpectrogram(surface.get(), layout);
  cairo_select_font_face(cr.get(), "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr.get(), kFontPixels);
  cairo_rectangle(cr.get(), kLeft, kTop, layout.plotWidth, layout.plotHeight);
  // The clip is set between save and restore, so only the traces are confined to the plot; the
  // axes drawn afterwards reach into the margins.
  cairo_save(cr.get());
  cairo_clip(cr.get());
  for (const Trace& trace : traces) drawTrace(cr.get(), layout, trace);
  cairo_restore(cr.get());
  drawAxes(cr.get(), layout, tuning);
  // Errors on a cairo context persist once set, so one check after all the drawing catches a
  // failure in any step.
  if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) return failed(status);
  Picture picture;
  if (const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), appendTo, &picture.png);
      status != CAIRO_STATUS_SUCCESS)
    return failed(status);
  return picture;
}
