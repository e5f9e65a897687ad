#pragma once

// The ways morse_listen listens, each wiring the stages it needs (the
// recording or the capture, the listener or the skimmer, the transcription
// wing, the search) and printing what they give.

#include <optional>
#include <string>

#include "arguments.hpp"
#include "audio_source.hpp"
#include "files.hpp"
#include "listener.hpp"
#include "sentence_search.hpp"

inline constexpr const char* kProgram = "morse_listen";

// A number from `text` within [least, most]; nothing when it is no such number.
std::optional<double> numberIn(const std::string& text, double least, double most);
// "standard input" for "-", else the name quoted.
std::string quoted(const std::string& name);
// Why nothing could be read from `source`.
AudioError nothingHeard(Hearing hearing, const std::string& source);
// The recording `name` (headerless samples in `raw` when given); live, a
// pipe is read as it comes.
AudioSource openAudio(const std::string& name, const std::optional<RawFormat>& raw, bool live = false);

// The whole recording: its most likely sentences, or with --signal what
// it heard.
int runRecording(const Options& options, const std::optional<RawFormat>& raw, const SearchSettings& settings,
                 OutputFile& console);
// --live (with --all, --live --all): the copy written as the sound comes.
int runLive(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console);
// --all: a station's lines for every station in the recording; with
// --waterfall, its picture too.
int runAll(const Options& options, const std::optional<RawFormat>& raw, OutputFile& console);
