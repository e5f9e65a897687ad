/*
 * Turns the command line into what a sentence search needs: settings from --best, --slips and
 * --beam checked against their ranges, the language model with its vocabulary and optional
 * speller, and a runner around the job. runSentenceJob checks the settings first, so a bad value
 * exits with kBadArguments before the streams are guarded or any model is loaded.
 */
#include "search_options.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files.hpp"
#include "input_file.hpp"
#include "interruption.hpp"
#include "messages.hpp"
#include "model_loading.hpp"
#include "spelling_model.hpp"

namespace {

// The count `text` names when it is a decimal from `least` to `most`.
std::optional<std::size_t> parseCount(const std::string& text, std::size_t least, std::size_t most) {
  // At most five digits and no sign or blank, so stoul cannot overflow; "10001" passes here and is
  // then refused against kMostBest by the range check.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const auto count = static_cast<std::size_t>(std::stoul(text));
  if (count < least || count > most) return {};
  return count;
}

// The width `text` names when it is a number from 1 to 100.
std::optional<float> parseWidth(const std::string& text) {
  // Only digits and dots, so no sign, exponent or "inf"; strtof leaves "1.2.3" unfinished at ".3",
  // and the range test refuses NaN and values such as 0.5.
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789.") != std::string::npos) return {};
  char* end = nullptr;
  const float width = std::strtof(text.c_str(), &end);
  if (*end != '\0' || !(width >= 1.0f && width <= 100.0f)) return {};
  return width;
}

// The search settings the options ask for; nothing, with the message
// written, when a value is out of its range.
}  // namespace

std::optional<SearchSettings> searchSettingsOf(const Options& options, std::string_view program) {
  const auto refuse = [&](const char* name, const std::string& range) {
    // The message quotes the value as given, as in: --best takes a count from 1 to 10000, not "0".
    reportError(program, std::string(name) + " takes " + range + ", not \"" + options.value(name, "") + "\"");
    return std::optional<SearchSettings>();
  };
  SearchSettings settings;
  if (options.has("--best")) {
    const auto best = parseCount(options.value("--best", ""), 1, kMostBest);
    if (!best) return refuse("--best", "a count from 1 to " + std::to_string(kMostBest));
    settings.best = *best;
  }
  if (options.has("--slips")) {
    const auto slips = parseCount(options.value("--slips", ""), 0, kMostSlips);
    if (!slips) return refuse("--slips", "a count from 0 to " + std::to_string(kMostSlips));
    settings.maxSlips = *slips;
  }
  if (options.has("--beam")) {
    const auto width = parseWidth(options.value("--beam", ""));
    if (!width) return refuse("--beam", "a number of nats from 1 to 100");
    settings.width = *width;
  }
  return settings;
}


std::optional<ModelAndWords> loadModelAndWords(const Options& options, std::string_view program) {
  const std::string modelPath = options.value("--model", kDefaultModelPath);
  ModelAndWords loaded;
  try {
    // A path is passed only when --model is given; without it the pointer is null.
    loaded.model = loadModel(options.has("--model") ? &modelPath : nullptr);
  } catch (const ModelError& error) {
    reportError(program, error.what());
    return {};
  }
  loaded.vocabulary = std::make_unique<Vocabulary>(*loaded.model, Alphabet::international());
  if (options.has("--words")) {
    const std::string wordsPath = options.value("--words", "");
    std::FILE* extra = openRequiredInput(wordsPath.c_str(), program);
    if (extra == nullptr) return {};
    int readError = 0;
    try {
      loaded.vocabulary->addWords(extra, &readError);
    } catch (const Vocabulary::WordTooLong& tooLong) {
      // The throw skips closeInput below, so the word file is closed here.
      std::fclose(extra);
      reportError(program, "\"" + wordsPath + "\" holds a word of " + std::to_string(tooLong.length) +
                               " bytes; a word may have at most " + std::to_string(Vocabulary::kLongestAddedWord));
      return {};
    }
    closeInput(extra, wordsPath.c_str(), program, readError);
  }
  if (!options.has("--words-only")) {
    // The spelling model is trained from the vocabulary after the --words are added to it.
    loaded.characters = std::make_unique<CharacterModel>(trainSpellingModel(*loaded.vocabulary, *loaded.model));
    loaded.speller = std::make_unique<Speller>(onAirSpeller(*loaded.characters));
  }
  return loaded;
}

int runSentenceJob(std::string_view program, const Options& options,
                   const std::function<int(const SearchSettings&, OutputFile&)>& job) {
  const std::optional<SearchSettings> settings = searchSettingsOf(options, program);
  if (!settings) return kBadArguments;
  guardStandardStreams();
  endCleanlyOnInterruption(program, "");
  OutputFile console(stdout, "standard output");
  try {
    return job(*settings, console);
  } catch (const std::exception& error) {
    return endWithFailure(program, console, error);
  }
}
