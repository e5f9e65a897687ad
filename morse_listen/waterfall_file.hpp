#pragma once

// The picture --waterfall names: checked before the sound is read, drawn
// and written whole once the copy is.

#include <optional>
#include <string>
#include <vector>

#include "files.hpp"
#include "radio_tuning.hpp"
#include "spectrogram.hpp"
#include "waterfall_picture.hpp"

// Nothing when `picture` may be written; else the exit status, once said
// why (it names the recording `recording`, or cannot be written whole).
std::optional<int> refuseWaterfall(const std::string& picture, const std::string& recording);

// Draws `spectrogram` with `traces` and writes it whole to `picture`:
// nothing when written; else the exit status, once said why, the console
// closed first so that the copy written stands and the picture is as it was.
std::optional<int> writeWaterfall(const std::string& picture, const Spectrogram& spectrogram,
                                  const std::vector<Trace>& traces, const std::optional<RadioTuning>& tuning,
                                  OutputFile& console);
