#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whom the ITU allocates the call sign series of `call` to (its first
// characters, either case: "dl4mzk", "k1abc", "3da0rq", or a country prefix
// alone such as "ea5" or "f"), or nothing when no series holds it.
std::optional<std::string_view> allocatedTo(std::string_view call);

// The callsign `token` stands for when it is one a station may send: a
// callsign's shape ("k1abc", "kh6o/qrp"), maybe after a country prefix
// ("ea5/ok1frj", "hb9/dl4mzk/p"), with every prefix in an allocated series;
// uppercase. Nothing for a word, a number, a report or a busted call
// ("qx1abc").
std::optional<std::string> sentCallsign(std::string_view token);
