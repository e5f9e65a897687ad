#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The order in which a dialogue level asks its candidates, when it is not
// dictionary order (which the dialogue walks itself, without listing the
// candidates first).
class CandidateOrder {
 public:
  virtual ~CandidateOrder() = default;

  // `candidates`, the entries whose code matches `morse` at `pos` in
  // dictionary order, in the order to ask them. `accepted` holds the entries
  // accepted before `pos`, first first.
  virtual std::vector<std::uint32_t> order(std::string_view morse, std::size_t pos,
                                           const std::vector<std::uint32_t>& accepted,
                                           const std::vector<std::uint32_t>& candidates) const = 0;
};
