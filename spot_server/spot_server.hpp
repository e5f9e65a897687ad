#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client_session.hpp"

// Why a spot server could not start.
class ServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerSettings {
  std::string address = "127.0.0.1";  // IPv4, "localhost" or "0.0.0.0" for every interface
  unsigned port = 7300;               // 0: any free port (see SpotServer::port)
  SessionSettings session;
  std::size_t mostClients = 64;
  // A client that has not logged in by then is closed.
  double loginSeconds = 60;
  // At the end, how long clients are given to take what is queued for them.
  double farewellSeconds = 5;
};

// A telnet server that hands spot lines to every client logged in, as a
// skimmer server does (ClientSession's dialogue), from a thread of its own:
// publishing never waits on a client. A client that leaves more than its
// queue unread is dropped with a note; one that never logs in is closed.
class SpotServer {
 public:
  // Listens on the settings' address and port; throws ServerError when it
  // cannot.
  explicit SpotServer(ServerSettings settings);
  ~SpotServer();
  SpotServer(const SpotServer&) = delete;
  SpotServer& operator=(const SpotServer&) = delete;

  // The port listened on.
  unsigned port() const;
  // A spot line for every client logged in now.
  void publish(const std::string& line);
  // What happened that a person running the server should hear of (a client
  // dropped, a failure), since the last call.
  std::vector<std::string> takeNotes();
  // Gives every client what is queued for it (for at most farewellSeconds),
  // then closes the sessions and stops listening. Called by the destructor.
  void close();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};
