#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a spot server's session is told to be.
struct SessionSettings {
  std::string spotter = "NOCALL";  // the server's call; spots come from SPOTTER-#
  // Longer lines from a client are refused unread.
  std::size_t longestLine = 128;
  // Bytes a client may leave unread before it is dropped: a minute of a
  // busy contest band's spots many times over.
  std::size_t mostQueued = 256 * 1024;
  // Calls refused before the session ends.
  std::size_t mostBadCalls = 3;
};

// One client of a skimmer's spot server, as telnet clusters talk: a prompt
// for the client's call, a greeting, then spot lines; "bye" (or "quit")
// ends it. Bytes in, text out: the socket is the server's. Telnet's option
// negotiation is read past; a line too long, or holding bytes that are no
// text, is refused with a reply and changes nothing else.
class ClientSession {
 public:
  explicit ClientSession(SessionSettings settings);

  // Bytes the client sent.
  void received(std::string_view bytes);
  // A spot line (ending in a newline) for the client: queued once it has
  // logged in, dropped before. False when its queue has no room: the
  // client reads too slowly to be kept.
  bool offer(std::string_view line);
  // Text waiting to be sent, and how much of it was.
  std::string_view unsent() const { return std::string_view(queue_).substr(sentBytes_); }
  void sent(std::size_t bytes);
  // True once the session asked to end: close when nothing is unsent.
  bool ended() const { return ended_; }
  bool loggedIn() const { return !call_.empty(); }
  const std::string& call() const { return call_; }

 private:
  void line(std::string_view text);
  void login(std::string_view text);
  void command(std::string_view text);
  void reply(std::string_view text);
  void prompt();

  SessionSettings settings_;
  std::string call_;
  std::string queue_;
  std::size_t sentBytes_ = 0;
  std::string partial_;
  bool tooLong_ = false;
  std::size_t badCalls_ = 0;
  bool ended_ = false;
  // Where telnet's option negotiation is as it is read past.
  enum class Telnet { text, command, option, subnegotiation, subnegotiationCommand } telnet_ = Telnet::text;
};

// A call a client may log in with: 3 to 20 letters, digits, "/" and "-",
// a digit among them (uppercase when accepted).
bool isClientCall(std::string_view text);
