#include "iq_source.hpp"

IqSource IqSource::open(const std::string& name, const std::string& label, RawFormat format) {
  const double rate = format.rate;
  AudioSource parts = AudioSource::openRaw(name, label, {2 * rate, format.encoding});
  parts.allowAnyLength();
  return IqSource(std::move(parts), rate);
}

IqSource IqSource::fromBytes(std::string bytes, const std::string& label, RawFormat format) {
  const double rate = format.rate;
  AudioSource parts = AudioSource::fromRawBytes(std::move(bytes), label, {2 * rate, format.encoding});
  parts.allowAnyLength();
  return IqSource(std::move(parts), rate);
}

void IqSource::read(std::vector<std::complex<float>>& block, std::size_t most) {
  block.clear();
  // A pipe may give fewer samples than asked, an odd number among them:
  // read until a pair is whole or the stream ends.
  while (block.empty()) {
    parts_.read(read_, 2 * most - (pendingI_ ? 1 : 0));
    if (read_.empty()) return;
    std::size_t i = 0;
    if (pendingI_) {
      block.emplace_back(*pendingI_, read_[0]);
      pendingI_.reset();
      i = 1;
    }
    for (; i + 1 < read_.size(); i += 2) block.emplace_back(read_[i], read_[i + 1]);
    if (i < read_.size()) pendingI_ = read_[i];
  }
}
