/*
 * Picks spots out of decoded lines of copy. Each word that reads as a sendable callsign is counted
 * in a record kept per call and nearby frequency. It becomes a spot when its context shows the
 * station sending its own call, or when it has been heard often enough, provided that record has
 * not been spotted within respotSeconds. pick is the entry point: recordOf finds or makes the
 * record, introducesSender and typeOf read the neighbouring words, and heard_ carries state
 * between calls, pruned at the end of each.
 */
#include "spot_picker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "call_signs.hpp"

namespace {

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    text.remove_prefix(end);
  }
  return words;
}

// The beacons of the NCDXF/IARU International Beacon Project.
constexpr std::array<std::string_view, 18> kNcdxfBeacons{"4U1UN", "VE8AT", "W6WX", "KH6RS", "ZL6B", "VK6RBP",
                                                         "JA2IGY", "RR9O", "VR2B", "4S7B", "ZS6DN", "5Z4B",
                                                         "4X6TU", "OH2B", "CS3B", "LU4AA", "OA4B", "YV5B"};

// A station sends its own callsign after CQ or TEST, and after DE where
// DE follows the call of the station called (or CQ, TEST, QRZ, a beacon's
// VVV, or begins the line): a DE among garbage ("QRCEUNE DE ME8IESK",
// misread from noise at bench/iq_band.py's weakest stations) vouches for
// nothing.
bool introducesSender(const std::vector<std::string_view>& words, std::size_t i) {
  // The first word has nothing before it to vouch for it.
  if (i == 0) return false;
  const std::string_view before = words[i - 1];
  if (before == "CQ" || before == "TEST" || (before == "DX" && i >= 2 && words[i - 2] == "CQ")) return true;
  if (before != "DE") return false;
  // DE opening the line, as in "DE K1ABC", vouches for the call after it.
  if (i == 1) return true;
  const std::string_view called = words[i - 2];
  return called == "CQ" || called == "TEST" || called == "QRZ" || called == "QRZ?" || called == "VVV" ||
         sentCallsign(called).has_value();
}

SpotType typeOf(const std::string& call, const std::vector<std::string_view>& words, std::size_t i) {
  // NCDXF beacons are matched by exact call, before any word is looked at.
  if (std::find(kNcdxfBeacons.begin(), kNcdxfBeacons.end(), call) != kNcdxfBeacons.end())
    return SpotType::ncdxfBeacon;
  const auto before = words.begin() + static_cast<std::ptrdiff_t>(i);
  const auto said = [&](std::string_view word) { return std::find(words.begin(), before, word) != before; };
  // Only words before the call count, and beacon words are checked before CQ or TEST.
  if (said("VVV") || said("BCN") || said("BEACON")) return SpotType::beacon;
  if (said("CQ") || said("TEST")) return SpotType::cq;
  return SpotType::dx;
}

}  // namespace

const char* spotTypeName(SpotType type) {
  switch (type) {
    case SpotType::cq: return "CQ";
    case SpotType::beacon: return "BEACON";
    case SpotType::ncdxfBeacon: return "NCDXF B";
    case SpotType::dx: break;
  }
  return "DX";
}

// The first record for the same call within sameFrequencyHz is reused; with 50 Hz, K1ABC at 700
// and 740 Hz shares one record, at 700 and 760 Hz two.
SpotPicker::Heard& SpotPicker::recordOf(const std::string& call, double frequency) {
  for (Heard& record : heard_)
    if (record.call == call && std::abs(record.frequency - frequency) <= rules_.sameFrequencyHz) return record;
  heard_.push_back({call, frequency});
  return heard_.back();
}

std::vector<Spot> SpotPicker::pick(const HeardLine& line) {
  std::vector<Spot> spots;
  const std::vector<std::string_view> words = wordsOf(line.text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A word right before DE is the station being called, not the sender, so it is never spotted.
    const bool called = i + 1 < words.size() && words[i + 1] == "DE";
    if (called) continue;
    const std::optional<std::string> call = sentCallsign(words[i]);
    if (!call) continue;
    Heard& record = recordOf(*call, line.frequency);
    // A gap longer than respotSeconds since the call was last heard restarts the count, so
    // scattered misreads do not add up to trust.
    if (record.times > 0 && line.seconds - record.lastHeard > rules_.respotSeconds) record.times = 0;
    ++record.times;
    record.lastHeard = line.seconds;
    const bool trusted = introducesSender(words, i) || record.times >= rules_.timesHeard;
    // A negative lastSpotted is taken as never spotted, so the first trusted hearing is always
    // due.
    const bool due = record.lastSpotted < 0 || line.seconds - record.lastSpotted >= rules_.respotSeconds;
    if (!trusted || !due) continue;
    record.lastSpotted = line.seconds;
    spots.push_back({line.seconds, line.frequency, *call, line.wordsPerMinute, line.snrDecibels,
                     typeOf(*call, words, i), line.text});
  }
  // Records too old to matter are forgotten, so a long band keeps few.
  std::erase_if(heard_, [&](const Heard& record) {
    // A record is kept while it was heard or spotted within respotSeconds, since only then can it
    // still hold back a respot or add to a count.
    return line.seconds - std::max(record.lastHeard, record.lastSpotted) > rules_.respotSeconds;
  });
  return spots;
}
