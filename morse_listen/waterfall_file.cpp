/*
 * Guards and writes the --waterfall picture. refuseWaterfall runs before the recording is read and
 * rejects a picture path that is the recording itself or cannot be written whole. writeWaterfall
 * draws and writes the picture after the copy is out.
 */
#include "waterfall_file.hpp"

#include <filesystem>

#include "messages.hpp"
#include "modes.hpp"
#include "whole_file.hpp"

namespace {

// True when `a` and `b` name one existing file.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // Any filesystem error counts as not the same file, so a picture that does not exist yet passes.
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

std::optional<int> refuseWaterfall(const std::string& picture, const std::string& recording) {
  if (sameFile(picture, recording))
    return usageError(kProgram, "--waterfall would write over the recording " + quoted(recording));
  if (const std::optional<std::string> why = cannotWriteWhole(picture)) return reportError(kProgram, *why);
  return std::nullopt;
}

std::optional<int> writeWaterfall(const std::string& picture, const Spectrogram& spectrogram,
                                  const std::vector<Trace>& traces, const std::optional<RadioTuning>& tuning,
                                  OutputFile& console) {
  const Picture drawn = drawWaterfall(spectrogram, traces, tuning);
  if (!drawn.error.empty()) {
    console.close();
    return reportError(kProgram, drawn.error);
  }
  if (const std::optional<std::string> why = writeWhole(picture, drawn.png)) {
    console.close();
    reportFailures(kProgram, {&console});
    return reportError(kProgram, *why);
  }
  return std::nullopt;
}
