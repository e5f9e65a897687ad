#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A recording's first channel, as samples from -1 to 1, and its sample rate.
struct Recording {
  std::vector<float> samples;
  double rate = 0;
};

// Why a recording cannot be listened to; what() is the message for the user.
class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
