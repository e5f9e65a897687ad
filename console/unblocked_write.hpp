#pragma once

#include <string_view>

enum class Written { all, dropped, failed };

// Writes `text` to `fd` with write(2), going on after partial writes.
// Where `fd` is a terminal or a pipe that takes nothing for `waitMs`
// milliseconds (a paused pager, a stopped reader), asks `giveUp` whether to
// go on waiting: when it says yes the rest is dropped. Pieces are at most
// PIPE_BUF bytes, so a write that poll(2) allows never blocks. `failed`
// leaves errno set. Async-signal-safe when `giveUp` is.
Written writeToConsole(int fd, std::string_view text, int waitMs, bool (*giveUp)());

// Writes all of `text` to `fd`, a regular file, going on after partial
// writes. False, with errno set, when a write fails. Async-signal-safe.
bool writeToFile(int fd, std::string_view text);

// True when `fd` is a regular file. Async-signal-safe.
bool isRegularFile(int fd);
