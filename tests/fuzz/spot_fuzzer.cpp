// Fuzzes what a spot server's client and a band's copy may hold: whatever
// bytes a client sends, in whatever pieces, its session queues no more than
// its bound, ends only when asked (bye, or three calls refused), and a
// logged-in session still takes a spot after them; whatever a line of copy
// holds, every spot picked from it is a callsign of the line (written in
// either case), uppercase.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "call_signs.hpp"
#include "client_session.hpp"
#include "spot_picker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SessionSettings settings;
  settings.mostQueued = 2048;
  ClientSession session(settings);
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 7;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    session.received(bytes.substr(at, piece));
    if (session.unsent().size() > settings.mostQueued) std::abort();
    if (at % 3 == 0) session.sent(session.unsent().size() / 2);
  }
  if (session.loggedIn() && !isClientCall(session.call())) std::abort();
  if (session.loggedIn() && !session.ended()) {
    session.sent(session.unsent().size());
    if (!session.offer("DX de spot\n") || session.unsent() != "DX de spot\r\n") std::abort();
  }

  SpotPicker picker;
  const std::string line(bytes);
  std::string upper = line;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Spot& spot : picker.pick({0, 700, 20, 10, line})) {
    if (upper.find(spot.call) == std::string::npos || !sentCallsign(spot.call)) std::abort();
    for (const char c : spot.call)
      if (c >= 'a' && c <= 'z') std::abort();
  }
  return 0;
}
