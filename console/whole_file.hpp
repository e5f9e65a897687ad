#pragma once

#include <optional>
#include <string>
#include <string_view>

// A file written whole or not at all: its content goes to a temporary file
// beside it (same directory, so on the same file system), which is synced
// and then renamed over the name. A reader, a full disk or an interruption
// sees the old file or the new one, never a part; two runs writing the same
// name at once each leave a whole file, the last one renamed. A symbolic
// link is followed to the file it names, which is the one replaced.

// Whether `name` could be written whole: its directory takes new files and
// the name is no directory. The reason it cannot, else nothing.
std::optional<std::string> cannotWriteWhole(const std::string& name);

// Writes `content` as the file `name`, replacing it. The reason it failed
// ("cannot write ...", naming the file), else nothing; on failure the file
// is as it was and no temporary file is left. Interruptions wait until it
// returns.
std::optional<std::string> writeWhole(const std::string& name, std::string_view content);
