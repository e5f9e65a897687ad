// Every program's command line as one table: --help, --version, unknown or
// misplaced arguments and the combinations a program refuses. Each row runs
// in a directory holding every input and result file, which must all be
// left as they were.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Computed once, when the test binary starts; each name in it gets the same nine generic rows
// below, so a new program is checked as soon as it is listed.
const std::vector<std::string> kPrograms = programNames();

std::string usage(const std::string& program) {
  // The expected --help text lives in TEST_DATA/usage/<program>.txt, and the output must match
  // that file byte for byte, final line end included.
  return readFile(fs::path(TEST_DATA) / "usage" / (program + ".txt"));
}

struct Row {
  std::string name;
  std::string program;
  // Runs through a shell, so redirections such as >/dev/full and >&- and quoting such as '' take
  // effect before the program sees its arguments.
  std::string arguments;  // shell text after the program's name
  // Expected exit status: 0 when done, 1 when reading or writing failed, 2 when the command line
  // is refused.
  int status;
  std::string out;
  std::string err;
};

// The one line a refused command line gets.
std::string refusal(const std::string& program, const std::string& problem) {
  // For example, refusal("word_codes", "--spaced needs --signal") gives word_codes: --spaced needs
  // --signal; see "word_codes --help" followed by a line end.
  return program + ": " + problem + "; see \"" + program + " --help\"\n";
}

std::vector<Row> rows() {
  std::vector<Row> table;
  for (const std::string& p : kPrograms) {
    table.push_back({p + "_help", p, "--help", 0, usage(p), ""});
    table.push_back({p + "_version", p, "--version", 0, p + " 1.0.0\n", ""});
    table.push_back({p + "_short_help", p, "-h", 0, usage(p), ""});
    table.push_back({p + "_unknown_argument", p, "-x", 2, "", refusal(p, "unknown option \"-x\"")});
    // Only the part before '=' is named as the unknown option, so the value never shows in the
    // message.
    table.push_back({p + "_unknown_argument_with_a_value", p, "--slip=1", 2, "",
                     refusal(p, "unknown option \"--slip\"")});
    // --help with anything after it is refused outright rather than printing the usage.
    table.push_back({p + "_argument_after_help", p, "--help now", 2, "",
                     refusal(p, "\"--help\" stands alone, with no other argument")});
    // sentence_decoder and morse_listen take a file name, so "-" is accepted there and the
    // complaint is about --version not standing alone; the other programs take no file name and
    // refuse the "-" first.
    table.push_back({p + "_version_after_an_operand", p, "- --version", 2, "",
                     p == "sentence_decoder" || p == "morse_listen"
                         ? refusal(p, "\"--version\" stands alone, with no other argument")
                         : refusal(p, "takes no file name, yet was given \"-\"")});
    // /dev/full makes every write fail with "No space left on device"; the status is 1, and
    // standard output stays empty because nothing reached it.
    table.push_back({p + "_help_to_a_full_device", p, "--help >/dev/full", 1, "",
                     p + ": cannot write standard output: No space left on device\n"});
    // With standard output closed, the write fails with "Bad file descriptor", which must also end
    // in status 1 and one line on standard error.
    table.push_back({p + "_version_to_a_closed_output", p, "--version >&-", 1, "",
                     p + ": cannot write standard output: Bad file descriptor\n"});
  }
  const std::string word = "word_decoder";
  const std::string sentence = "sentence_decoder";
  // From here on, the rows check combinations one program refuses, each against the exact wording
  // of its refusal.
  table.push_back({"word_decoder_count_given_twice", word, "--count --count", 2, "", refusal(word, "option \"--count\" is given twice")});
  table.push_back({"word_decoder_model_without_ranked", word, "--model x.lm", 2, "", refusal(word, "--model needs --ranked")});
  table.push_back({"word_decoder_ranked_with_count", word, "--count --ranked", 2, "", refusal(word, "--count and --ranked do not go together")});
  table.push_back({"word_decoder_model_without_its_file", word, "--ranked --model", 2, "", refusal(word, "option \"--model\" needs a value")});
  table.push_back({"word_decoder_gaps_without_count", word, "--gaps", 2, "", refusal(word, "--gaps needs --count or --ranked")});
  table.push_back({"letter_decoder_gaps_without_count", "letter_decoder", "--gaps", 2, "", refusal("letter_decoder", "--gaps needs --count")});
  table.push_back({"word_decoder_flag_given_a_value", word, "--count=yes", 2, "", refusal(word, "option \"--count\" takes no value")});
  table.push_back({"word_decoder_operand", word, "signs.txt", 2, "", refusal(word, "takes no file name, yet was given \"signs.txt\"")});
  table.push_back({"sentence_decoder_two_signal_files", sentence, "signs.txt signs.txt", 2, "", refusal(sentence, "takes at most 1 file name; \"signs.txt\" is one too many")});
  // The spaced form and the '=' form name the same option, so mixing them still counts as giving
  // it twice.
  table.push_back({"sentence_decoder_best_given_twice_in_both_forms", sentence, "--best 2 --best=3", 2, "", refusal(sentence, "option \"--best\" is given twice")});
  table.push_back({"word_codes_fold_with_signal", "word_codes", "--fold --signal", 2, "", refusal("word_codes", "--fold and --signal do not go together")});
  table.push_back({"word_codes_spaced_without_signal", "word_codes", "--spaced", 2, "", refusal("word_codes", "--spaced needs --signal")});
  table.push_back({"letter_decoder_count_with_an_operand", "letter_decoder", "--count signs.txt", 2, "",
                   refusal("letter_decoder", "takes no file name, yet was given \"signs.txt\"")});
  table.push_back({"sentence_decoder_best_without_a_number", sentence, "--best", 2, "",
                   refusal(sentence, "option \"--best\" needs a value")});
  table.push_back({"sentence_decoder_gaps_with_gapless", sentence, "--gaps --gapless", 2, "",
                   refusal(sentence, "--gaps and --gapless do not go together")});
  // After "--", "--best" is a file name, not an option; reading the missing file fails, so the
  // status is 1, not 2.
  table.push_back({"sentence_decoder_double_dash_ends_the_options", sentence, "-- --best", 1, "",
                   "sentence_decoder: cannot read \"--best\": No such file or directory\n"});
  // An operand after "--" is still an operand, and word_decoder, which takes no file name, refuses
  // it.
  table.push_back({"word_decoder_double_dash_then_an_operand", word, "--count -- -", 2, "",
                   refusal(word, "takes no file name, yet was given \"-\"")});
  // Range messages are one line without the "see --help" tail that refusal adds.
  const auto badBest = [](const std::string& value) {
    return "sentence_decoder: --best takes a count from 1 to 10000, not \"" + value + "\"\n";
  };
  table.push_back({"sentence_decoder_zero_best", sentence, "--best 0", 2, "", badBest("0")});
  table.push_back({"sentence_decoder_best_not_a_number", sentence, "--best ten", 2, "", badBest("ten")});
  table.push_back({"sentence_decoder_best_too_large", sentence, "--best 10001", 2, "", badBest("10001")});
  // Twenty digits overflow a 64-bit integer; the value must still be reported as out of range in
  // the same words, not wrap or be cut short.
  table.push_back({"sentence_decoder_best_far_too_large", sentence, "--best 99999999999999999999", 2, "",
                   badBest("99999999999999999999")});
  table.push_back({"sentence_decoder_slips_negative", sentence, "--slips -1", 2, "",
                   "sentence_decoder: --slips takes a count from 0 to 3, not \"-1\"\n"});
  // The beam is a real number of nats from 1 to 100: 0.5 and 101 fall outside, while "wide" (in
  // the '=' form) and "1.2.3" are not numbers at all.
  const auto badBeam = [](const std::string& value) {
    return "sentence_decoder: --beam takes a number of nats from 1 to 100, not \"" + value + "\"\n";
  };
  table.push_back({"sentence_decoder_beam_too_narrow", sentence, "--beam 0.5", 2, "", badBeam("0.5")});
  table.push_back({"sentence_decoder_beam_too_wide", sentence, "--beam 101", 2, "", badBeam("101")});
  table.push_back({"sentence_decoder_beam_not_a_number", sentence, "--beam=wide", 2, "", badBeam("wide")});
  table.push_back({"sentence_decoder_beam_two_points", sentence, "--beam 1.2.3", 2, "", badBeam("1.2.3")});
  const std::string listen = "morse_listen";
  // Without a recording, morse_listen names what is missing in its own words, with no "see --help"
  // tail.
  table.push_back({"morse_listen_without_a_recording", listen, "--best 3", 2, "",
                   "morse_listen: name the recording to listen to (- for standard input)\n"});
  table.push_back({"morse_listen_two_recordings", listen, "a.wav b.wav", 2, "",
                   refusal(listen, "takes at most 1 file name; \"b.wav\" is one too many")});
  table.push_back({"morse_listen_zero_best", listen, "--best 0 a.wav", 2, "",
                   "morse_listen: --best takes a count from 1 to 10000, not \"0\"\n"});
  table.push_back({"morse_listen_slips_too_many", listen, "--slips 4 a.wav", 2, "",
                   "morse_listen: --slips takes a count from 0 to 3, not \"4\"\n"});
  table.push_back({"morse_listen_format_without_rate", listen, "--format f32 a.raw", 2, "",
                   refusal(listen, "--format needs --rate")});
  // The rate is a plain number of hertz from 1000 to 1000000, so a suffix as in "8k" is refused,
  // just as a value that is too low.
  const auto badRate = [](const std::string& value) {
    return "morse_listen: --rate takes a sample rate from 1000 to 1000000 Hz, not \"" + value + "\"\n";
  };
  table.push_back({"morse_listen_rate_too_low", listen, "--rate 12 a.raw", 2, "", badRate("12")});
  table.push_back({"morse_listen_rate_not_a_number", listen, "--rate 8k a.raw", 2, "", badRate("8k")});
  // One message lists both kinds of format: sample encodings, which go with --rate, and spot
  // formats, which go with --spots.
  table.push_back({"morse_listen_unknown_format", listen, "--rate 8000 --format s24 a.raw", 2, "",
                   "morse_listen: --format takes s16, u8 or f32 (with --rate) or plain, cluster or json (with --spots), not \"s24\"\n"});
  // The copy modes' own refusals: name, arguments, the mistake named.
  const std::vector<std::array<std::string, 3>> copyModeRows = {
      {"live_with_signal", "--live --signal a.wav", "--live and --signal do not go together"},
      {"live_with_best", "--best 3 --live a.wav", "--live and --best do not go together"},
      {"capture_without_live", "--capture default", "--capture needs --live"},
      {"capture_and_a_recording", "--live --capture default a.wav", "--capture takes the place of a recording"},
      {"all_from_standard_input", "--all -", "--all reads the recording twice: name a file, or add --live"},
      {"revise_without_live", "--revise a.wav", "--revise needs --live, without --all"},
      {"revise_with_all", "--live --all --revise a.wav", "--revise needs --live, without --all"},
      {"live_waterfall", "--live --all --waterfall w.png a.wav", "--live and --waterfall do not go together"},
      {"spots_without_all", "--spots a.wav", "--spots needs --all"},
      {"waterfall_without_all", "--waterfall w.png a.wav", "--waterfall needs --all"},
      {"waterfall_unnamed", "--all --waterfall '' a.wav", "--waterfall takes the name of the picture to write"},
      {"serve_without_all", "--serve 7300 a.wav", "--serve needs --all"},
      {"dial_without_all", "--dial 14025 a.wav", "--dial needs --all"},
      {"serve_with_waterfall", "--all --serve 7300 --waterfall w.png a.wav",
       "--serve and --waterfall do not go together"},
      {"spot_format_without_spots", "--all --format json a.wav", "--format json needs --spots"},
      {"respot_without_spots", "--all --respot 5 a.wav", "--respot needs --spots or --serve"},
      {"iq_without_all", "--iq cs16 --rate 48000 a.iq", "--iq needs --all"},
      {"iq_with_a_sample_format", "--all --iq cs16 --rate 48000 --format u8 a.iq",
       "--iq names the samples' encoding itself: leave out --format"},
      {"iq_with_dial", "--all --iq cs16 --rate 48000 --dial 14025 a.iq", "--iq and --dial do not go together"},
  };
  // Each copy mode row becomes a morse_listen refusal with the "see --help" tail, its test named
  // morse_listen_ plus the row's name.
  for (const auto& [name, arguments, problem] : copyModeRows)
    table.push_back({listen + "_" + name, listen, arguments, 2, "", refusal(listen, problem)});
  // The band's settings, each named with what it takes.
  const std::vector<std::array<std::string, 3>> bandRows = {
      {"serve_port_too_high", "--all --serve 127.0.0.1:65536 a.wav",
       "--serve takes [ADDRESS:]PORT, a port from 0 to 65535, not \"127.0.0.1:65536\""},
      {"serve_no_address", "--all --serve :7300 a.wav",
       "--serve takes [ADDRESS:]PORT, a port from 0 to 65535, not \":7300\""},
      {"dial_not_a_number", "--all --dial 14mhz a.wav", "--dial takes the radio's frequency in kHz, not \"14mhz\""},
      {"sideband_unknown", "--all --dial 14025 --sideband am a.wav", "--sideband takes usb, lsb or cw, not \"am\""},
      {"sideband_without_dial", "--all --sideband lsb a.wav", "--sideband needs --dial"},
      {"pitch_without_cw", "--all --dial 14025 --pitch 700 a.wav", "--pitch goes with --sideband cw"},
      {"pitch_too_high", "--all --dial 14025 --sideband cw --pitch 5000 a.wav",
       "--pitch takes the radio's CW pitch, 100 to 4000 Hz, not \"5000\""},
      {"start_unreadable", "--all --spots --start yesterday a.wav",
       "--start takes the UTC time the sound began, as 2026-12-14T12:34:56Z, not \"yesterday\""},
      {"heard_zero", "--all --spots --heard 0 a.wav", "--heard takes a count from 1 to 100, not \"0\""},
      {"respot_negative", "--all --spots --respot -1 a.wav", "--respot takes minutes from 0 to 1440, not \"-1\""},
      {"spotter_not_a_call", "--all --spots --spotter 'a b' a.wav", "--spotter takes your callsign, not \"a b\""},
      {"iq_unknown_encoding", "--all --iq s8 --rate 48000 a.iq", "--iq takes cu8, cs16 or cf32, not \"s8\""},
      {"iq_without_rate", "--all --iq cu8 a.iq",
       "--iq needs --rate, the I/Q pairs a second, from 8000 to 10000000, not \"\""},
      {"iq_rate_too_low", "--all --iq cu8 --rate 4000 a.iq",
       "--iq needs --rate, the I/Q pairs a second, from 8000 to 10000000, not \"4000\""},
      {"center_without_iq", "--all --center 14025 a.wav", "--center needs --iq"},
      {"center_not_a_number", "--all --iq cu8 --rate 48000 --center x a.iq",
       "--center takes the segment's centre frequency in kHz, not \"x\""},
  };
  // Band setting messages, unlike the copy mode rows, carry no "see --help" tail: only the
  // program's name and the problem.
  for (const auto& [name, arguments, problem] : bandRows)
    table.push_back({listen + "_" + name, listen, arguments, 2, "", "morse_listen: " + problem + "\n"});
  table.push_back({"morse_listen_signal_given_a_value", listen, "--signal=yes a.wav", 2, "",
                   refusal(listen, "option \"--signal\" takes no value")});
  return table;
}

// Every file a program might read or write, with content that shows a change.
const std::map<std::string, std::string> kFiles = {
    {"signs.txt", "...---...\n"},          {"wordsFiltered2.txt", "s\no\n"},
    {"wordsFiltered2_morse.txt", "...\n---\n"}, {"decode_signs.txt", "kept\n"},
    {"possible.txt", "kept\n"},            {"answers", "y\ny\ny\n"}};

// gtest calls this to print a parameter, so a failing row is shown by its name rather than as a
// dump of its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class Arguments : public testing::TestWithParam<Row> {};

TEST_P(Arguments, AnswerAsTheTableSaysAndTouchNoFile) {
  const Row& row = GetParam();
  // A fresh directory for each row, so no row sees what an earlier one left behind.
  TempDir dir;
  // Every known file is written first, so a program that creates, truncates or rewrites any of
  // them is caught by the checks below.
  for (const auto& [name, content] : kFiles) writeFile(dir.path() / name, content);

  // The command runs with the temporary directory as its working directory, and the answers file
  // is passed as well; that file is checked afterwards like the others.
  const RunResult result = runShell(row.program + " " + row.arguments, dir.path(), dir.path() / "answers");

  EXPECT_EQ(result.status, row.status);
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, row.err);
  // The loop catches new and changed files; the count compared after it catches a file that was
  // removed.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    const auto expected = kFiles.find(entry.path().filename().string());
    // ASSERT stops the row at the first file it does not know, since the file has nothing to
    // compare against.
    ASSERT_NE(expected, kFiles.end()) << "unexpected file " << entry.path().filename();
    EXPECT_EQ(readFile(entry.path()), expected->second) << entry.path().filename();
  }
  EXPECT_EQ(files, kFiles.size());
}

// Test names come from Row::name, so every name must be unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(EveryProgram, Arguments, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
