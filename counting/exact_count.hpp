#pragma once

#include <gmpxx.h>

#include <string_view>

// Counts of decodings: exact integers of any size.
using ExactCount = mpz_class;

// Makes the big-integer library end the program with "<program>: out of
// memory" on standard error and exit status 1 when an allocation fails,
// instead of aborting. Counting writes nothing before its result, so there
// is nothing to keep.
void exitWhenCountMemoryRunsOut(std::string_view program);
