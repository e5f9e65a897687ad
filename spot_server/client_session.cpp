/*
 * Turns a telnet client's raw bytes into lines and answers them as a spot server's login and
 * command dialogue. All output goes into one queue that the server drains. received reads past
 * telnet negotiation and splits lines on newline. line rejects unreadable text, then runs login or
 * command, depending on whether a call has been accepted. Replies go through reply and spots
 * through offer into queue_, whose first sentBytes_ bytes are already sent. Once ended_ is set,
 * later bytes are ignored, and the server closes the socket when unsent() is empty.
 */
#include "client_session.hpp"

#include <algorithm>
#include <cctype>

namespace {

constexpr unsigned char kInterpretAsCommand = 255;
constexpr unsigned char kSubnegotiationBegin = 250;
constexpr unsigned char kSubnegotiationEnd = 240;
// Verbs 251 to 254 are each followed by one option byte; 255 is excluded, so a doubled 255 returns
// to text without the byte being kept.
constexpr unsigned char kFirstOptionVerb = 251;  // WILL, WONT, DO, DONT

bool isText(char c) { return c == '\t' || (c >= ' ' && c <= '~'); }

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool isClientCall(std::string_view text) {
  return text.size() >= 3 && text.size() <= 20 &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-'; }) &&
         std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ClientSession::ClientSession(SessionSettings settings) : settings_(std::move(settings)) {
  reply("Please enter your call: ");
}

void ClientSession::received(std::string_view bytes) {
  for (const char byte : bytes) {
    if (ended_) return;
    const auto c = static_cast<unsigned char>(byte);
    // After IAC, 250 opens a subnegotiation that lasts until IAC 240, a verb skips one option
    // byte, and any other byte ends a two-byte command; none of these bytes reach partial_.
    switch (telnet_) {
      case Telnet::command:
        telnet_ = c == kSubnegotiationBegin ? Telnet::subnegotiation
                  : c >= kFirstOptionVerb && c != kInterpretAsCommand ? Telnet::option
                                                                      : Telnet::text;
        continue;
      case Telnet::option: telnet_ = Telnet::text; continue;
      case Telnet::subnegotiation:
        if (c == kInterpretAsCommand) telnet_ = Telnet::subnegotiationCommand;
        continue;
      case Telnet::subnegotiationCommand:
        telnet_ = c == kSubnegotiationEnd ? Telnet::text : Telnet::subnegotiation;
        continue;
      case Telnet::text: break;
    }
    if (c == kInterpretAsCommand) {
      telnet_ = Telnet::command;
      continue;
    }
    // A newline ends the line whether or not a CR came before it, since trimmed strips the CR; an
    // overflowed line gets one refusal here, not one per byte.
    if (byte == '\n') {
      if (tooLong_)
        reply("Line too long: ignored.\r\n");
      else
        line(partial_);
      partial_.clear();
      tooLong_ = false;
      continue;
    }
    if (byte == '\0' || tooLong_) continue;  // telnet ends a bare CR with a NUL
    // With longestLine 128, the 129th byte sets tooLong_ and discards the 128 kept, so the rest up
    // to the newline is skipped without growing partial_.
    if (partial_.size() >= settings_.longestLine) {
      tooLong_ = true;
      partial_.clear();
      continue;
    }
    partial_ += byte;
  }
}

void ClientSession::line(std::string_view text) {
  text = trimmed(text);
  if (!std::all_of(text.begin(), text.end(), isText)) {
    reply("Unreadable line: ignored.\r\n");
    return;
  }
  if (loggedIn())
    command(text);
  else
    login(text);
}

void ClientSession::login(std::string_view text) {
  if (isClientCall(text)) {
    call_ = upper(text);
    reply("Hello " + call_ + ", this is " + settings_.spotter + "-#, a CW skimmer. Spots follow; bye ends.\r\n");
    prompt();
    return;
  }
  // With mostBadCalls 3, the third line that is no call ends the session; an empty line counts,
  // since isClientCall needs at least 3 characters.
  if (++badCalls_ >= settings_.mostBadCalls) {
    reply("No call given: bye.\r\n");
    ended_ = true;
    return;
  }
  reply("That is no call. Please enter your call: ");
}

void ClientSession::command(std::string_view text) {
  const std::string said = upper(text);
  // Blank lines after login draw neither a reply nor a prompt.
  if (said.empty()) return;
  if (said == "BYE" || said == "QUIT" || said == "EXIT" || said == "Q") {
    reply("73 " + call_ + "\r\n");
    ended_ = true;
    return;
  }
  reply("Only bye is understood here.\r\n");
  prompt();
}

void ClientSession::prompt() { reply(call_ + " de " + settings_.spotter + "-# >\r\n"); }

// queue_.size() - sentBytes_ is the unsent count; a reply that would take it past mostQueued is
// dropped whole, never cut.
void ClientSession::reply(std::string_view text) {
  // A client that only sends fills its own queue; it gets no more replies.
  if (queue_.size() - sentBytes_ + text.size() <= settings_.mostQueued) queue_ += text;
}

bool ClientSession::offer(std::string_view line) {
  if (!loggedIn() || ended_) return true;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // The 2 is the CRLF that replaces the newline; unlike reply, a refusal here returns false so the
  // server drops the client.
  if (queue_.size() - sentBytes_ + line.size() + 2 > settings_.mostQueued) return false;
  queue_ += line;
  queue_ += "\r\n";
  return true;
}

void ClientSession::sent(std::size_t bytes) {
  // Clamped so a count larger than what is unsent cannot move sentBytes_ past the queue's end.
  sentBytes_ += std::min(bytes, queue_.size() - sentBytes_);
  // The sent part is dropped once it outweighs the rest, so each byte moves
  // at most once more.
  if (sentBytes_ > queue_.size() / 2) {
    queue_.erase(0, sentBytes_);
    sentBytes_ = 0;
  }
}
