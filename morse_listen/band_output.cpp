/*
 * Turns the band options into BandSettings, and turns a band's lines of copy into the text written
 * and the spots served. readBandSettings runs one reader per group of options. Each reader reports
 * the first problem it meets and returns false, which stops the chain. The serve settings copy the
 * spotter, so the style must be read before them. BandOutput carries one SpotPicker across all its
 * take calls, so spots are picked against every line handed in before. When a server is given,
 * each spot is also published to it as a cluster line.
 */
#include "band_output.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "call_signs.hpp"
#include "channel_bank.hpp"
#include "client_session.hpp"
#include "modes.hpp"

namespace {

// "2026-12-14T12:34:56Z" (the Z may be left out) as seconds since 1970.
std::optional<std::int64_t> utcTime(const std::string& text) {
  // Zeroing the fields means those sscanf never sets, such as tm_isdst, start at zero.
  std::tm parts{};
  int consumed = 0;
  // %n records how many characters were consumed but is not counted in the return value. For
  // "2026-12-14T12:34:56Z" it gives 19, which leaves "Z".
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6)
    return std::nullopt;
  const std::string rest = text.substr(static_cast<std::size_t>(consumed));
  // Only "Z" or nothing may follow the time. A seconds value of 60 is let through, as a leap
  // second.
  if (!(rest.empty() || rest == "Z") || parts.tm_year < 1970 || parts.tm_mon < 1 || parts.tm_mon > 12 ||
      parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
    return std::nullopt;
  // std::tm counts years from 1900 and months from 0.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm reads the fields as UTC, whereas mktime would read them as local time.
  return static_cast<std::int64_t>(timegm(&parts));
}

// Returning false lets a reader write `return bad(...)`, or use it inside an || expression.
bool bad(const std::string& problem) {
  reportError(kProgram, problem);
  return false;
}

// --iq with its --rate, and --center: frequencies from the segment's
// centre, or on the air.
bool readIq(const Options& options, BandSettings& settings) {
  // Without --iq this is true unless --center is given, and in that case bad() reports the problem
  // and gives false.
  if (!options.has("--iq")) return !options.has("--center") || bad("--center needs --iq");
  const std::string encoding = options.value("--iq", "");
  if (encoding != "cu8" && encoding != "cs16" && encoding != "cf32")
    return bad("--iq takes cu8, cs16 or cf32, not \"" + encoding + "\"");
  const std::string rate = options.value("--rate", "");
  const std::optional<double> hertz = numberIn(rate, kLeastIqRate, 1e7);
  if (!hertz) return bad("--iq needs --rate, the I/Q pairs a second, from 8000 to 10000000, not \"" + rate + "\"");
  // The encoding was checked just above, so anything that is neither cu8 nor cf32 here is cs16.
  settings.iq = RawFormat{*hertz, encoding == "cu8"    ? RawFormat::Encoding::u8
                                  : encoding == "cf32" ? RawFormat::Encoding::f32
                                                       : RawFormat::Encoding::s16};
  if (options.has("--center")) {
    const std::string center = options.value("--center", "");
    const std::optional<double> kiloHertz = numberIn(center, 1, 1e8);
    if (!kiloHertz) return bad("--center takes the segment's centre frequency in kHz, not \"" + center + "\"");
    // kHz become Hz, so 7030 becomes 7030000.
    settings.tuning = RadioTuning{*kiloHertz * 1000};
    settings.style.radio = true;
  }
  return true;
}

bool readTuning(const Options& options, BandSettings& settings) {
  if (!options.has("--dial")) {
    for (const char* tuning : {"--sideband", "--pitch"})
      if (options.has(tuning)) return bad(std::string(tuning) + " needs --dial");
    return true;
  }
  const std::string dial = options.value("--dial", "");
  const std::optional<double> kiloHertz = numberIn(dial, 1, 1e8);
  if (!kiloHertz) return bad("--dial takes the radio's frequency in kHz, not \"" + dial + "\"");
  RadioTuning tuning{*kiloHertz * 1000};
  // Without --sideband, usb is assumed.
  const std::string sideband = options.value("--sideband", "usb");
  const std::optional<RadioTuning::Sideband> named = sidebandNamed(sideband);
  if (!named) return bad("--sideband takes usb, lsb or cw, not \"" + sideband + "\"");
  tuning.sideband = *named;
  if (options.has("--pitch")) {
    if (*named != RadioTuning::Sideband::cw) return bad("--pitch goes with --sideband cw");
    const std::string pitch = options.value("--pitch", "");
    const std::optional<double> hertz = numberIn(pitch, 100, 4000);
    if (!hertz) return bad("--pitch takes the radio's CW pitch, 100 to 4000 Hz, not \"" + pitch + "\"");
    tuning.pitchHz = *hertz;
  }
  settings.tuning = tuning;
  settings.style.radio = true;
  return true;
}

bool readSpotRules(const Options& options, BandSettings& settings) {
  if (options.has("--respot")) {
    const std::string minutes = options.value("--respot", "");
    const std::optional<double> value = numberIn(minutes, 0, 1440);
    if (!value) return bad("--respot takes minutes from 0 to 1440, not \"" + minutes + "\"");
    // Minutes become seconds, so 10 becomes 600.
    settings.rules.respotSeconds = *value * 60;
  }
  if (options.has("--heard")) {
    const std::string times = options.value("--heard", "");
    const std::optional<double> value = numberIn(times, 1, 100);
    // A count with a fraction, such as 2.5, is refused.
    if (!value || *value != static_cast<double>(static_cast<int>(*value)))
      return bad("--heard takes a count from 1 to 100, not \"" + times + "\"");
    settings.rules.timesHeard = static_cast<std::size_t>(*value);
  }
  return true;
}

bool readStyle(const Options& options, BandSettings& settings) {
  // Any other value, such as a sample encoding, leaves the style's own format.
  const std::string format = options.value("--format", "plain");
  if (format == "cluster") settings.style.format = SpotStyle::Format::cluster;
  if (format == "json") settings.style.format = SpotStyle::Format::json;
  if (options.has("--spotter")) {
    const std::string spotter = options.value("--spotter", "");
    if (!isClientCall(spotter)) return bad("--spotter takes your callsign, not \"" + spotter + "\"");
    settings.style.spotter = spotter;
    // The spotter's callsign is stored in upper case.
    for (char& c : settings.style.spotter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (options.has("--start")) {
    const std::string start = options.value("--start", "");
    const std::optional<std::int64_t> utc = utcTime(start);
    if (!utc) return bad("--start takes the UTC time the sound began, as 2026-12-14T12:34:56Z, not \"" + start + "\"");
    settings.style.startUtc = *utc;
  } else {
    // Without --start, the sound is taken to have begun at the current time.
    settings.style.startUtc = static_cast<std::int64_t>(std::time(nullptr));
  }
  return true;
}

bool readServe(const Options& options, BandSettings& settings) {
  if (!options.has("--serve")) return true;
  const std::string given = options.value("--serve", "");
  ServerSettings serve;
  const std::size_t colon = given.rfind(':');
  const std::string port = colon == std::string::npos ? given : given.substr(colon + 1);
  if (colon != std::string::npos) serve.address = given.substr(0, colon);
  const std::optional<double> number = numberIn(port, 0, 65535);
  // An empty address, as from ":7300", is refused along with a bad port.
  if (!number || *number != static_cast<double>(static_cast<int>(*number)) || serve.address.empty())
    return bad("--serve takes [ADDRESS:]PORT, a port from 0 to 65535, not \"" + given + "\"");
  serve.port = static_cast<unsigned>(*number);
  // This copies the spotter, so it relies on readStyle having run first.
  serve.session.spotter = settings.style.spotter;
  settings.serve = serve;
  return true;
}

}  // namespace

std::optional<BandSettings> readBandSettings(const Options& options) {
  BandSettings settings;
  settings.spots = options.has("--spots");
  // The order matters: readServe needs the style that readStyle fills in.
  if (!readTuning(options, settings) || !readIq(options, settings) || !readSpotRules(options, settings) ||
      !readStyle(options, settings) || !readServe(options, settings))
    return std::nullopt;
  return settings;
}

BandOutput::BandOutput(const BandSettings& settings, SpotServer* server)
    : settings_(settings), server_(server), picker_(settings.rules) {}

std::vector<std::string> BandOutput::take(std::vector<CopyLine> lines) {
  std::vector<std::string> text;
  for (CopyLine& line : lines) {
    // The frequency is changed in place, so both the copy line and any spot carry the on-air
    // frequency.
    if (settings_.tuning) line.tag.frequency = settings_.tuning->onAirHz(line.tag.frequency);
    if (!settings_.spots) text.push_back(copyLineText(line, settings_.style.radio));
    // With neither --spots nor a server, the picker is never asked.
    if (!settings_.spots && server_ == nullptr) continue;
    const std::vector<Spot> spots = picker_.pick(
        {line.seconds, line.tag.frequency, line.tag.wordsPerMinute, line.tag.snrDecibels, line.text});
    for (const Spot& spot : spots) {
      if (settings_.spots) text.push_back(spotLine(spot, settings_.style));
      if (server_) {
        // The server always gets cluster lines, whatever --format asks for the written text.
        SpotStyle cluster = settings_.style;
        cluster.format = SpotStyle::Format::cluster;
        server_->publish(spotLine(spot, cluster));
      }
    }
  }
  return text;
}
