// Spots: which callsigns a station sends, the ITU's series, the spot lines,
// the radio's tuning; the spot server's sessions and the server on the
// loopback.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "call_signs.hpp"
#include "client_session.hpp"
#include "radio_tuning.hpp"
#include "spot_lines.hpp"
#include "spot_picker.hpp"
#include "spot_server.hpp"

namespace {

// The decoder's lowercase output is returned uppercased. Portable prefixes and suffixes joined by
// slashes are accepted as one call.
TEST(CallSigns, CallsAStationSendsAreReadWholeAndUppercase) {
  const std::vector<std::pair<std::string, std::string>> sent{
      {"k1abc", "K1ABC"},          {"dl4mzk", "DL4MZK"},          {"ea5/ok1frj", "EA5/OK1FRJ"},
      {"hb9/dl4mzk/p", "HB9/DL4MZK/P"}, {"ve3jsn/qrp/mm", "VE3JSN/QRP/MM"}, {"2e0xyz", "2E0XYZ"},
      {"3da0rq", "3DA0RQ"},        {"a61ab", "A61AB"},            {"f/g4zpx", "F/G4ZPX"},
      {"vp2e/w1aw", "VP2E/W1AW"},  {"4x6tu", "4X6TU"},            {"S57DX", "S57DX"}};
  for (const auto& [token, call] : sent) EXPECT_EQ(sentCallsign(token), call) << token;
}

TEST(CallSigns, WordsNumbersReportsAndBustedCallsAreNone) {
  // Plain words, signal reports, bare numbers, calls that are too short or too long, and malformed
  // slash parts all yield no call.
  for (const char* token : {"cq", "de", "test", "599", "5nn", "1234567890", "qx1abc", "q1abc", "1a0kmm",
                            "e91ab", "z41ab", "k1", "k1abcde", "qq/k1abc", "k1abc/p/qrp/mm", "ea5/", "/p", ""})
    EXPECT_FALSE(sentCallsign(token)) << token;
}

TEST(CallSigns, TheSeriesTellWhomACallBelongsTo) {
  EXPECT_EQ(allocatedTo("K1ABC"), "United States of America");
  // Lookup ignores case, and SSA and SSN go to different nations, so the third character can
  // decide the series.
  EXPECT_EQ(allocatedTo("ssa1x"), "Egypt");
  EXPECT_EQ(allocatedTo("SSN1X"), "Sudan");
  EXPECT_EQ(allocatedTo("3DA0"), "Eswatini");
  EXPECT_EQ(allocatedTo("3DN"), "Fiji");
  EXPECT_EQ(allocatedTo("f"), "France");
  EXPECT_EQ(allocatedTo("L21X"), "Argentina");
  // An unallocated series, a letter that several nations split, or a digit at the start all give
  // no nation.
  EXPECT_FALSE(allocatedTo("QA1"));
  EXPECT_FALSE(allocatedTo("E"));  // no nation holds all of E
  EXPECT_FALSE(allocatedTo("0A"));
}

// Only time, tone and text vary between calls. The two fixed numbers fill the remaining HeardLine
// fields.
HeardLine lineAt(double seconds, double frequency, std::string text) { return {seconds, frequency, 22, 18, text}; }

std::vector<std::string> callsOf(const std::vector<Spot>& spots) {
  std::vector<std::string> calls;
  for (const Spot& spot : spots) calls.push_back(spot.call);
  return calls;
}

TEST(SpotPicker, TheStationSendingIsSpottedNeverTheOneCalled) {
  SpotPicker picker;
  const std::vector<Spot> spots = picker.pick(lineAt(0, 700, "G4ZPX DE K1ABC K1ABC K"));
  ASSERT_EQ(callsOf(spots), std::vector<std::string>{"K1ABC"});
  EXPECT_EQ(spots[0].type, SpotType::dx);
  EXPECT_EQ(spots[0].line, "G4ZPX DE K1ABC K1ABC K");
  // The same station heard again five seconds later is not spotted a second time.
  EXPECT_TRUE(picker.pick(lineAt(5, 700, "G4ZPX DE K1ABC")).empty());  // once per ten minutes
  EXPECT_TRUE(picker.pick(lineAt(9, 700, "G4ZPX G4ZPX DE K1ABC")).empty());
}

TEST(SpotPicker, ADeAmongGarbageVouchesForNothing) {
  SpotPicker picker;
  EXPECT_TRUE(picker.pick(lineAt(0, 700, "QRCEUNE DE ME8IESK I")).empty());
  EXPECT_EQ(callsOf(picker.pick(lineAt(1, 1500, "DE OK1FRJ K"))), std::vector<std::string>{"OK1FRJ"});
  EXPECT_EQ(callsOf(picker.pick(lineAt(2, 2500, "QRZ? DE W1AW"))), std::vector<std::string>{"W1AW"});
}

TEST(SpotPicker, ACallOutOfContextIsSpottedTheSecondTimeItIsHeard) {
  SpotPicker picker;
  // The hearing at 1300 Hz is 600 Hz from the first, so it does not count. The one at 1100 Hz is
  // within 400 Hz of 700 Hz and completes the second hearing.
  EXPECT_TRUE(picker.pick(lineAt(0, 700, "R 599 OK1FRJ")).empty());
  EXPECT_TRUE(picker.pick(lineAt(1, 1300, "UR 599 OK1FRJ")).empty());  // another frequency
  EXPECT_EQ(callsOf(picker.pick(lineAt(2, 1100, "TU OK1FRJ"))), std::vector<std::string>{"OK1FRJ"});
  // With these rules, a call heard once out of context is already spotted.
  SpotPicker once(SpotRules{600, 1, 500});
  EXPECT_EQ(callsOf(once.pick(lineAt(0, 700, "R 599 OK1FRJ"))), std::vector<std::string>{"OK1FRJ"});
}

TEST(SpotPicker, TypesFollowWhatTheStationSends) {
  SpotPicker picker;
  const std::vector<Spot> spots = picker.pick(lineAt(0, 700, "CQ TEST EA5/OK1FRJ EA5/OK1FRJ TEST"));
  ASSERT_EQ(callsOf(spots), std::vector<std::string>{"EA5/OK1FRJ"});
  EXPECT_EQ(spots[0].type, SpotType::cq);
  const auto typeOf = [&](const HeardLine& line) {
    const std::vector<Spot> spots = picker.pick(line);
    // typeOf gives a type only when the line yields exactly one spot.
    return spots.size() == 1 ? std::optional(spots[0].type) : std::nullopt;
  };
  EXPECT_EQ(typeOf(lineAt(1, 1500, "VVV VVV DE DL0IGI")), SpotType::beacon);
  EXPECT_EQ(typeOf(lineAt(2, 2000, "4X6TU 4X6TU")), SpotType::ncdxfBeacon);
  EXPECT_EQ(typeOf(lineAt(3, 2500, "CQ DX K5ZD")), SpotType::cq);
}

TEST(SpotPicker, AStationIsSpottedAgainAfterTheRespotTimeOrElsewhere) {
  SpotPicker picker;
  EXPECT_EQ(picker.pick(lineAt(0, 700, "CQ DE K1ABC")).size(), 1u);
  // At 599 s the window since the spot at 0 s is still open, and 1100 Hz is close enough to 700 Hz
  // to be the same frequency.
  EXPECT_TRUE(picker.pick(lineAt(599, 1100, "CQ DE K1ABC")).empty());  // 400 Hz away: one frequency
  // 1300 Hz is 600 Hz from the first spot, which counts as elsewhere, so the call is spotted
  // again.
  EXPECT_EQ(picker.pick(lineAt(599, 1300, "CQ DE K1ABC")).size(), 1u);
  EXPECT_EQ(picker.pick(lineAt(600, 700, "CQ DE K1ABC")).size(), 1u);
}

TEST(SpotLines, EachFormatAsLoggersReadIt) {
  const Spot spot{12.3, 14025300, "K1ABC", 18, 19, SpotType::cq, "CQ DE K1ABC \"K\""};
  const std::int64_t noon = 1797250800;  // 2026-12-14T12:20:00Z
  // 14025300 Hz is shown as 14025.3 kHz, and the line ends with the hour and minute in UTC taken
  // from the epoch seconds.
  EXPECT_EQ(clusterSpotLine(spot, "N0CALL", noon),
            "DX de N0CALL-#:   14025.3  K1ABC        CW 19 dB 18 WPM CQ            1220Z\n");
  // The quotes inside the heard line are escaped, and the kHz value keeps two decimals.
  EXPECT_EQ(jsonSpotLine(spot, noon),
            "{\"time\":\"2026-12-14T12:20:00Z\",\"seconds\":12.3,\"frequency_khz\":14025.30,\"call\":\"K1ABC\","
            "\"snr_db\":19,\"wpm\":18,\"type\":\"CQ\",\"line\":\"CQ DE K1ABC \\\"K\\\"\"}\n");
  // true shows the tone on the air in kHz. false shows the raw audio tone in Hz.
  EXPECT_EQ(plainSpotLine(spot, true), "    12.3 s   14025.30 kHz  K1ABC       18 wpm  19 dB\n");
  Spot audio = spot;
  audio.frequency = 703;
  EXPECT_EQ(plainSpotLine(audio, false), "    12.3 s   703 Hz  K1ABC       18 wpm  19 dB\n");
  // The style's start of noon-12 plus the spot's 12.3 s gives noon+0.3, which prints with the same
  // whole second as noon.
  EXPECT_EQ(spotLine(spot, {SpotStyle::Format::json, true, "N0CALL", noon - 12}), jsonSpotLine(spot, noon));
}

TEST(RadioTuning, TheToneOnTheAirFromTheDialAndTheSideband) {
  // USB adds the audio tone to the dial, LSB subtracts it, and CW also removes the 600 Hz offset:
  // 14025000 + 700 - 600 = 14025100.
  EXPECT_DOUBLE_EQ((RadioTuning{14025000, RadioTuning::Sideband::usb}.onAirHz(700)), 14025700);
  EXPECT_DOUBLE_EQ((RadioTuning{7030000, RadioTuning::Sideband::lsb}.onAirHz(700)), 7029300);
  EXPECT_DOUBLE_EQ((RadioTuning{14025000, RadioTuning::Sideband::cw, 600}.onAirHz(700)), 14025100);
  EXPECT_FALSE(sidebandNamed("am"));
}

// Takes everything queued for the client and marks all of it as sent.
std::string drained(ClientSession& session) {
  std::string text(session.unsent());
  session.sent(text.size());
  return text;
}

TEST(ClientSession, ACallLogsInThenSpotsComeAndByeEnds) {
  ClientSession session({"N0CALL"});
  EXPECT_EQ(drained(session), "Please enter your call: ");
  // offer returns true here although the line is dropped, because nobody is logged in yet.
  EXPECT_TRUE(session.offer("DX de early\n"));  // not logged in: dropped
  // Telnet's IAC sequences (0xff ...) are skipped, and the call split over two receives is joined
  // as "k1x" + "yz".
  session.received("\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0k1x");  // telnet's negotiation read past
  session.received("yz\r\n");
  EXPECT_EQ(session.call(), "K1XYZ");
  EXPECT_EQ(drained(session),
            "Hello K1XYZ, this is N0CALL-#, a CW skimmer. Spots follow; bye ends.\r\nK1XYZ de N0CALL-# >\r\n");
  EXPECT_TRUE(session.offer("DX de N0CALL-#: spot\n"));
  EXPECT_EQ(drained(session), "DX de N0CALL-#: spot\r\n");
  session.received("sh/dx\n");
  // Any line other than bye gets this reply followed by the prompt.
  EXPECT_EQ(drained(session), "Only bye is understood here.\r\nK1XYZ de N0CALL-# >\r\n");
  EXPECT_FALSE(session.ended());
  session.received("BYE\r\n");
  EXPECT_TRUE(session.ended());
  EXPECT_EQ(drained(session), "73 K1XYZ\r\n");
}

TEST(ClientSession, JunkLongLinesAndFloodsChangeNothing) {
  ClientSession session({"N0CALL", 16, 4096, 3});
  drained(session);
  session.received("k1xyz\n");
  drained(session);
  for (int i = 0; i < 1000; ++i) {
    session.received(std::string(40, 'x') + "\n");
    session.received(std::string("\x01\x02\x80\x90\n", 5));
  }
  EXPECT_EQ(session.call(), "K1XYZ");
  EXPECT_FALSE(session.ended());
  EXPECT_LE(session.unsent().size(), 4096u);  // the replies it never reads stop at its queue
  drained(session);
  EXPECT_TRUE(session.offer("DX de spot\n"));
  EXPECT_EQ(drained(session), "DX de spot\r\n");
}

TEST(ClientSession, NoCallInThreeTriesEndsTheSession) {
  ClientSession session({"N0CALL"});
  // Three lines that hold no call use up all the tries.
  for (const char* given : {"\n", "hello there\n", "x\n"}) session.received(given);
  EXPECT_TRUE(session.ended());
  EXPECT_FALSE(session.loggedIn());
}

TEST(ClientSession, AClientThatReadsNothingFillsItsQueueAndIsToBeDropped) {
  ClientSession session({"N0CALL", 128, 1000, 3});
  session.received("k1xyz\n");
  std::size_t offered = 0;
  while (session.offer(std::string(70, 's') + "\n")) ++offered;
  EXPECT_GT(offered, 5u);
  EXPECT_LE(session.unsent().size(), 1000u);
}

// A telnet client of the loopback server.
class Client {
 public:
  // The socket is created in the initializer list. connected_ then holds whether connect
  // succeeded, overriding its default of false.
  explicit Client(unsigned port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
  }
  // The descriptor is closed even when the connect failed.
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
  void send(const std::string& text) { EXPECT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
  // What came until `wanted` is among it, the server closed, or 5 s passed.
  std::string readUntil(const std::string& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got_.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      // Waiting 100 ms at a time lets the loop check the deadline again when nothing arrives.
      if (::poll(&ready, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
      // recv returns 0 on an orderly close; an error is treated as a close as well.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got_.append(bytes, static_cast<std::size_t>(n));
    }
    // got_ accumulates across calls, so every result holds all text received so far, not just the
    // latest.
    return got_;
  }
  bool closed() const { return closed_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string got_;
};

TEST(SpotServer, EveryClientLoggedInGetsEverySpotAndTheLastOnesAtTheEnd) {
  ServerSettings settings;
  // Port 0 lets the system choose a free port, which server.port() then reports.
  settings.port = 0;
  settings.session.spotter = "N0CALL";
  SpotServer server(settings);
  ASSERT_GT(server.port(), 0u);
  std::vector<std::unique_ptr<Client>> clients;
  for (const char* call : {"k1xyz", "dl1abc", "ja1zz"}) {
    clients.push_back(std::make_unique<Client>(server.port()));
    ASSERT_TRUE(clients.back()->connected());
    clients.back()->readUntil("call: ");
    clients.back()->send(std::string(call) + "\r\n");
    clients.back()->readUntil(" >\r\n");
  }
  server.publish("DX de N0CALL-#: first\n");
  for (auto& client : clients) EXPECT_NE(client->readUntil("first\r\n").find("first\r\n"), std::string::npos);
  server.publish("DX de N0CALL-#: last\n");
  server.close();
  for (auto& client : clients) {
    // "never" never arrives, so this waits for the close or the timeout. The queued last spot must
    // be delivered before the close.
    EXPECT_NE(client->readUntil("never").find("last\r\n"), std::string::npos);
    EXPECT_TRUE(client->closed());
  }
  // No notes means no client was dropped.
  EXPECT_TRUE(server.takeNotes().empty());
}

TEST(SpotServer, AClientThatStopsReadingIsDroppedAndCostsTheOthersNothing) {
  ServerSettings settings;
  settings.port = 0;
  settings.session.mostQueued = 4096;
  SpotServer server(settings);
  Client stalled(server.port()), reader(server.port());
  const int small = 1024;
  ::setsockopt(stalled.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  for (Client* client : {&stalled, &reader}) {
    client->readUntil("call: ");
    client->send("k1xyz\n");
    client->readUntil(" >\r\n");
  }
  // Spots go out until the stalled client's socket and queue are full; the
  // reader takes each as it comes.
  const std::string spot = "DX de NOCALL-#: " + std::string(100, 's') + " ";
  std::vector<std::string> notes;
  int published = 0;
  // Publishing stops at the first note or after 20000 spots.
  for (; notes.empty() && published < 20000; ++published) {
    const std::string numbered = spot + std::to_string(published) + "\r\n";
    // The server turns the published "\n" into the "\r\n" that the reader waits for.
    server.publish(spot + std::to_string(published) + "\n");
    ASSERT_NE(reader.readUntil(numbered).find(numbered), std::string::npos) << published;
    notes = server.takeNotes();
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("(K1XYZ) left 4096 bytes of spots unread: dropped"), std::string::npos) << notes[0];
  server.publish("DX de NOCALL-#: after\n");
  EXPECT_NE(reader.readUntil("after\r\n").find("after\r\n"), std::string::npos);
  EXPECT_FALSE(reader.closed());
}

TEST(SpotServer, ABadAddressOrABusyPortIsAnError) {
  ServerSettings settings;
  settings.address = "not an address";
  // The constructor throws ServerError for an address it cannot parse.
  EXPECT_THROW(SpotServer{settings}, ServerError);
  ServerSettings first;
  first.port = 0;
  SpotServer taken(first);
  ServerSettings second;
  second.port = taken.port();
  // Binding the port that a running server already holds throws as well.
  EXPECT_THROW(SpotServer{second}, ServerError);
}

}  // namespace
