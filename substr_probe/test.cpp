// substr_probe: shows that asking for more characters than remain yields
// only those that remain.

#include <string>
#include <string_view>

#include "arguments.hpp"
#include "files.hpp"

namespace {

constexpr const char* kProgram = "substr_probe";

constexpr std::string_view kUsage =
    "Usage: substr_probe\n"
    "Prints what is left when five characters are asked for from the start of\n"
    "\"abc\": the clamped substring, with no line end.\n"
    "Exit status: 0 when done, 1 when it could not be written, 2 for a bad argument.\n";

}  // namespace

int main(int argc, char** argv) {
  // When handleArguments yields a status (for --help, --version or a refused argument), the
  // program ends with it before writing anything of its own; otherwise it goes on.
  if (const auto status = handleArguments(argc, argv, kProgram, kUsage)) return *status;
  guardStandardStreams();
  const std::string text = "abc";
  // std::string::substr clamps the count to what is left after the start, so asking for 5 from
  // position 0 of "abc" gives all 3 characters, "abc".
  const std::string clamped = text.substr(0, 5);
  OutputFile console(stdout, "standard output");
  console.write(clamped);
  console.close();
  // The exit status comes from reportFailures over the console, so a failed write shows up as the
  // status the usage promises rather than as 0.
  return reportFailures(kProgram, {&console});
}
