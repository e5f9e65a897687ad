#pragma once

#include <cstddef>

#include "keying_model.hpp"

// A machine keys each kind of element and gap one length, so a mark starts
// where the lengths before it add up to: over any run of marks it lands
// within its edges' own error of that sum, however long the run. A hand's
// lengths vary one by one, so its starts wander from the sum as a random
// walk: over kStraySpanMarks marks (some twenty elements and gaps), by
// half a unit with lengths 10% apart.
//
// How far the marks of `path` (steps of `stepMs`, its kinds read) stray
// from that sum over runs of kStraySpanMarks marks: the median, in units of
// `unitMs`. Each interval from a mark's start to the next one's is classed
// by the mark's kind and the gap's; a class's length is the mean of its
// intervals within kStrayTrimUnits of their median (a misread mark or gap
// counts only in the runs that hold it). Infinite where no run is read
// whole (every kind read, no idle within).
// Runs of 20 marks told machines from hands less well (more runs broken by
// a word gap or holding a misread; the bench is kMostFixedStray's), and so
// did lengths per kind of element and gap, their median or their plain
// mean (the median is whole steps of the reading, whose error adds up over
// a run; the mean lets the misread ones in).
double timingStray(const KeyingPath& path, std::size_t stepMs, double unitMs);
constexpr std::size_t kStraySpanMarks = 10;
constexpr double kStrayTrimUnits = 0.25;
// Under this stray a keying keeps a machine's timing: machines in deep
// noise strayed up to 0.38, hands with 10% jitter from 0.20 (the bench is
// readOnFixedLengths', soft_keying.cpp).
constexpr double kMostFixedStray = 0.25;
