/*
 * Formats one Spot as a plain line, a DX-cluster line or a JSON object. spotLine chooses the shape
 * from a SpotStyle and turns the spot's seconds into UTC by adding them to the style's start. Each
 * formatter writes into a fixed buffer with snprintf, so an overlong field is cut rather than
 * overflowing.
 */
#include "spot_lines.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

std::tm utcTime(std::int64_t utc) {
  const auto seconds = static_cast<std::time_t>(utc);
  std::tm parts{};
  // gmtime_r fills the caller's struct rather than a shared static one.
  gmtime_r(&seconds, &parts);
  return parts;
}

std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

double kiloHertz(const Spot& spot) { return spot.frequency / 1000; }

}  // namespace

std::string plainSpotLine(const Spot& spot, bool radio) {
  char line[160];
  if (radio)
    std::snprintf(line, sizeof line, "%8.1f s %10.2f kHz  %-10s %3.0f wpm %3.0f dB\n", spot.seconds, kiloHertz(spot),
                  spot.call.c_str(), spot.wordsPerMinute, spot.snrDecibels);
  else
    std::snprintf(line, sizeof line, "%8.1f s %5.0f Hz  %-10s %3.0f wpm %3.0f dB\n", spot.seconds, spot.frequency,
                  spot.call.c_str(), spot.wordsPerMinute, spot.snrDecibels);
  return line;
}

std::string clusterSpotLine(const Spot& spot, std::string_view spotter, std::int64_t utc) {
  const std::tm time = utcTime(utc);
  char comment[64];
  std::snprintf(comment, sizeof comment, "CW %.0f dB %.0f WPM %s", spot.snrDecibels, spot.wordsPerMinute,
                spotTypeName(spot.type));
  // The "-#:" suffix is part of the padded field: for spotter N0CALL, "N0CALL-#:" fills 9 of its
  // 10 columns.
  const std::string from = std::string(spotter) + "-#:";
  char line[192];
  std::snprintf(line, sizeof line, "DX de %-10s%9.1f  %-12s %-29s %02d%02dZ\n", from.c_str(), kiloHertz(spot),
                spot.call.c_str(), comment, time.tm_hour, time.tm_min);
  return line;
}

std::string jsonSpotLine(const Spot& spot, std::int64_t utc) {
  const std::tm time = utcTime(utc);
  char head[256];
  std::snprintf(head, sizeof head,
                "{\"time\":\"%04d-%02d-%02dT%02d:%02d:%02dZ\",\"seconds\":%.1f,\"frequency_khz\":%.2f,\"call\":",
                time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                spot.seconds, kiloHertz(spot));
  char tail[128];
  std::snprintf(tail, sizeof tail, ",\"snr_db\":%.0f,\"wpm\":%.0f,\"type\":", spot.snrDecibels, spot.wordsPerMinute);
  // The call, type and copy go through jsonString since they are free text; the numbers come
  // straight from snprintf.
  return head + jsonString(spot.call) + tail + jsonString(spotTypeName(spot.type)) + ",\"line\":" +
         jsonString(spot.line) + "}\n";
}

std::string spotLine(const Spot& spot, const SpotStyle& style) {
  // Fractional seconds are truncated: a spot at 12.9 s after a start of 1000 is stamped 1012.
  const std::int64_t utc = style.startUtc + static_cast<std::int64_t>(spot.seconds);
  switch (style.format) {
    case SpotStyle::Format::cluster: return clusterSpotLine(spot, style.spotter, utc);
    case SpotStyle::Format::json: return jsonSpotLine(spot, utc);
    case SpotStyle::Format::plain: break;
  }
  return plainSpotLine(spot, style.radio);
}
