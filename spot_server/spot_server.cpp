/*
 * Runs a telnet spot server on a thread of its own. Caller threads only append to shared lists
 * under a mutex and write a byte to a pipe; the server's thread polls the listener, the pipe and
 * every client socket. Each pass of serve takes the published lines and the closing flag, offers
 * the lines to every session, then lets pollOnce read, write, accept and drop clients. Closing
 * stops accepting at once and keeps looping until every queue is empty or farewellSeconds have
 * passed; notes on dropped clients wait in notes_ for takeNotes.
 */
#include "spot_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from a client at a time.
constexpr std::size_t kReadBytes = 4096;
// The kernel's buffer for what a client has not taken yet: with the
// session's queue, all a client that stops reading can hold.
constexpr int kSocketSendBytes = 64 * 1024;
// How long the server's thread waits for a socket before looking at the
// clock again (login and farewell limits).
constexpr int kPollMs = 200;

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A connected socket, its peer as "address:port", its session, and when it was accepted, from
// which the login limit is measured.
struct Client {
  int fd = -1;
  std::string peer;
  ClientSession session;
  Clock::time_point since;
};

}  // namespace

class SpotServer::Impl {
 public:
  explicit Impl(ServerSettings settings) : settings_(std::move(settings)) {
    listen();
    // The listening socket is closed here because the destructor does not run when the constructor
    // throws.
    if (::pipe(wake_) != 0) {
      const std::string why = systemError("cannot start the spot server");
      ::close(listener_);
      throw ServerError(why);
    }
    setNonBlocking(wake_[0]);
    setNonBlocking(wake_[1]);
    // The thread starts last, after the socket and the pipe exist, since serve uses both from its
    // first pass.
    thread_ = std::thread([this] { serve(); });
  }

  // close joins the thread before the pipe's ends are closed, so the thread never polls a closed
  // descriptor.
  ~Impl() {
    close();
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  unsigned port() const { return port_; }

  void publish(const std::string& line) {
    {
      const std::lock_guard lock(mutex_);
      // Lines published once closing has begun are dropped; others wait in published_, and the
      // pipe byte wakes the thread from poll at once instead of after up to kPollMs.
      if (closing_) return;
      published_.push_back(line);
    }
    wake();
  }

  std::vector<std::string> takeNotes() {
    const std::lock_guard lock(mutex_);
    // Hands over the notes and leaves an empty list, so each note is returned once.
    return std::exchange(notes_, {});
  }

  void close() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake();
    // joinable keeps a second call, such as the destructor's after an explicit close, from joining
    // twice.
    if (thread_.joinable()) thread_.join();
  }

 private:
  void listen() {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(settings_.port));
    // Only the literal "localhost" is mapped; any other host name fails inet_pton and is refused.
    const std::string address = settings_.address == "localhost" ? "127.0.0.1" : settings_.address;
    if (settings_.port > 65535 || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
      throw ServerError("cannot serve spots on \"" + settings_.address + ":" + std::to_string(settings_.port) +
                        "\": give an IPv4 address and a port from 0 to 65535");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw ServerError(systemError("cannot open a socket for the spot server"));
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(listener_, 16) != 0) {
      const std::string why =
          systemError("cannot serve spots on " + address + ":" + std::to_string(settings_.port));
      ::close(listener_);
      throw ServerError(why);
    }
    // With port 0 the kernel chooses the port; getsockname reads it back so port() reports the one
    // in use.
    socklen_t length = sizeof where;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length);
    port_ = ntohs(where.sin_port);
    setNonBlocking(listener_);
  }

  void wake() {
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);  // a full pipe already wakes
  }

  void note(const std::string& text) {
    const std::lock_guard lock(mutex_);
    notes_.push_back(text);
  }

  static std::string nameOf(const Client& client) {
    return client.peer + (client.session.loggedIn() ? " (" + client.session.call() + ")" : "");
  }

  // The server's thread: accepts, reads and writes until closed, then gives
  // the clients their last lines.
  void serve() {
    // Unset until closing is first seen; it then holds the deadline, so the listener is closed on
    // that pass only.
    std::optional<Clock::time_point> farewellEnds;
    for (;;) {
      bool closing;
      std::vector<std::string> lines;
      {
        const std::lock_guard lock(mutex_);
        closing = closing_;
        // Swapping under the lock takes every published line and leaves published_ empty, so
        // publish waits only for the swap, not for the offering.
        lines.swap(published_);
      }
      for (const std::string& line : lines) offer(line);
      if (closing && !farewellEnds) {
        farewellEnds = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(settings_.farewellSeconds));
        ::close(listener_);
        listener_ = -1;
      }
      // Stops at the deadline or as soon as every queue is empty; with farewellSeconds 5, a
      // stalled client delays the end by about 5 s plus one poll.
      if (farewellEnds && (Clock::now() >= *farewellEnds || nothingUnsent())) break;
      pollOnce();
    }
    for (Client& client : clients_) ::close(client.fd);
    clients_.clear();
  }

  void offer(const std::string& line) {
    // A client whose queue is full is closed and erased at once; erase returns the next element,
    // so none is skipped.
    for (auto client = clients_.begin(); client != clients_.end();) {
      if (client->session.offer(line)) {
        ++client;
        continue;
      }
      note("spot server: " + nameOf(*client) + " left " + std::to_string(settings_.session.mostQueued) +
           " bytes of spots unread: dropped");
      ::close(client->fd);
      client = clients_.erase(client);
    }
  }

  bool nothingUnsent() const {
    for (const Client& client : clients_)
      if (!client.session.unsent().empty()) return false;
    return true;
  }

  void pollOnce() {
    // The pipe is first, the listener second while open, then clients in list order, so
    // watched[firstClient + k] belongs to the k-th client below.
    std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
    if (listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
    const std::size_t firstClient = watched.size();
    for (const Client& client : clients_)
      watched.push_back({client.fd, static_cast<short>(POLLIN | (client.session.unsent().empty() ? 0 : POLLOUT)), 0});
    // On failure, such as an interrupted poll, the pass is skipped and serve polls again.
    if (::poll(watched.data(), watched.size(), kPollMs) < 0) return;
    // The pipe is nonblocking, so reading until it fails empties it without waiting; many wakes
    // fold into one pass.
    if (watched[0].revents != 0) {
      char drained[256];
      while (::read(wake_[0], drained, sizeof drained) > 0) {
      }
    }
    std::size_t i = firstClient;
    const auto now = Clock::now();
    // i advances for every client, kept or erased, so it stays in step with watched.
    for (auto client = clients_.begin(); client != clients_.end(); ++i) {
      if (serveClient(*client, watched[i].revents, now)) {
        ++client;
        continue;
      }
      ::close(client->fd);
      client = clients_.erase(client);
    }
    // Accepting after the client loop keeps new clients out of this pass, whose watched entries
    // were built before they existed.
    if (listener_ >= 0 && (watched[1].revents & POLLIN) != 0) accept();
  }

  // Reads and writes what `client` is ready for; false once it is to be closed.
  bool serveClient(Client& client, short ready, Clock::time_point now) {
    // POLLHUP and POLLERR also lead to a recv, whose 0 or error result then closes the client.
    if ((ready & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char bytes[kReadBytes];
      const ssize_t got = ::recv(client.fd, bytes, sizeof bytes, 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
      if (got > 0) client.session.received(std::string_view(bytes, static_cast<std::size_t>(got)));
    }
    // Sends until the queue is empty or the socket would block; what stays goes out on a later
    // POLLOUT.
    while (!client.session.unsent().empty()) {
      const std::string_view unsent = client.session.unsent();
      const ssize_t put = ::send(client.fd, unsent.data(), unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
        return false;
      }
      client.session.sent(static_cast<std::size_t>(put));
    }
    // An ended session (bye, or too many bad calls) is closed only once its last reply has gone
    // out.
    if (client.session.ended() && client.session.unsent().empty()) return false;
    const auto waited = std::chrono::duration<double>(now - client.since).count();
    // With loginSeconds 60, a client still without a call 60 s after accept is closed; every
    // client is checked each pass, even one that sent nothing.
    return client.session.loggedIn() || waited < settings_.loginSeconds;
  }

  void accept() {
    for (;;) {
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      // Loops until the nonblocking listener has no pending connection left or fails.
      const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // Past mostClients a connection gets one line, sent without waiting, and is closed at once.
      if (clients_.size() >= settings_.mostClients) {
        static constexpr char kFull[] = "The spot server is full: try later.\r\n";
        [[maybe_unused]] const auto put = ::send(fd, kFull, sizeof kFull - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        continue;
      }
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBytes, sizeof kSocketSendBytes);
      char address[INET_ADDRSTRLEN] = "?";
      ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
      clients_.push_back({fd, std::string(address) + ":" + std::to_string(ntohs(peer.sin_port)),
                          ClientSession(settings_.session), Clock::now()});
    }
  }

  ServerSettings settings_;
  int listener_ = -1;
  unsigned port_ = 0;
  // Read end polled by the server's thread; write end written by publish and close from any
  // thread.
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  // closing_, published_ and notes_ are shared between threads and touched only under mutex_.
  bool closing_ = false;
  std::vector<std::string> published_;
  std::vector<std::string> notes_;
  std::list<Client> clients_;  // the server's thread's alone
};

SpotServer::SpotServer(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
SpotServer::~SpotServer() = default;
unsigned SpotServer::port() const { return impl_->port(); }
void SpotServer::publish(const std::string& line) { impl_->publish(line); }
std::vector<std::string> SpotServer::takeNotes() { return impl_->takeNotes(); }
void SpotServer::close() { impl_->close(); }
