/*
 * Builds a tree of a Morse alphabet's codes with a cost for each character, scores a keying whose
 * segments are labelled as dots, dashes and kinds of space against that tree, and finds the
 * best-scoring such keying with a Viterbi search over segment ends. ElementTree supplies the
 * steps, parents and character costs that both letteredScoreOf and likeliestLetteredKeying walk.
 * KeyingModel supplies each law's score by length, and KeyingEvidence supplies the marks'
 * likelihood ratios and their cheap upper bounds. For each step, the search keeps the best score
 * of a mark or an inner space ending on each node, of a character's end, of a gap between
 * characters and of idle, then follows back pointers from the last step to rebuild the segments.
 */
#include "lettered_keying.hpp"

#include "on_air_tokens.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// Each code walks down from the root, '-' taking the dash child and any other element the dot
// child, creating nodes as needed. Codes that share a prefix share nodes, and a child's index is
// always larger than its parent's.
ElementTree::ElementTree(const Alphabet& alphabet, const std::vector<double>& weights) {
  child_.push_back({kNone, kNone});
  character_.push_back(false);
  std::vector<double> weightOf(1, 0);
  double total = 0;
  std::size_t index = 0;
  for (const MorseCharacter& c : alphabet.characters()) {
    // A character past the end of `weights` counts as weight 1.
    const double weight = index < weights.size() ? weights[index] : 1;
    ++index;
    Node node = kRoot;
    for (const char element : c.code) {
      const bool dash = element == '-';
      if (child_[node][dash] == kNone) {
        // Node indices must stay below kNone, the value that marks an absent child; a 65535th node
        // would collide with it.
        if (child_.size() >= kNone) throw std::length_error("a code of too many elements");
        child_[node][dash] = static_cast<Node>(child_.size());
        child_.push_back({kNone, kNone});
        character_.push_back(false);
        weightOf.push_back(0);
      }
      node = child_[node][dash];
    }
    // An empty code ends on the root and is skipped, adding neither a character nor weight to
    // total.
    if (node == kRoot) continue;
    // A code listed twice counts once in characters_, but its weights add up on the same node.
    if (!character_[node]) ++characters_;
    character_[node] = true;
    weightOf[node] += weight;
    total += weight;
  }
  cost_.assign(child_.size(), 0);
  parent_.assign(child_.size(), kNone);
  reachedByDash_.assign(child_.size(), false);
  for (std::size_t n = 0; n < child_.size(); ++n) {
    const auto node = static_cast<Node>(n);
    if (character_[n]) {
      // The cost is minus the log of the node's share of all weight. A zero weight is floored at
      // 1e-12, so its cost stays finite at about 27.6 plus log total.
      cost_[n] = -std::log(std::max(weightOf[n], 1e-12) / total);
      characterNodes_.push_back(node);
    }
    // An inner space can follow a mark only on these nodes, where some code goes on.
    if (n != kRoot && (child_[n][0] != kNone || child_[n][1] != kNone)) continued_.push_back(node);
    for (const bool dash : {false, true}) {
      const Node c = child_[n][dash];
      if (c == kNone) continue;
      parent_[c] = node;
      reachedByDash_[c] = dash;
    }
  }
  for (std::size_t c = 1; c < child_.size(); ++c)
    steps_[reachedByDash_[c]].push_back({parent_[c], static_cast<Node>(c)});
}

const ElementTree& ElementTree::international() {
  // The function-local static is built on the first call and shared by every later one.
  static const ElementTree tree = [] {
    const Alphabet& code = Alphabet::international();
    return ElementTree(code, onAirCharacterCounts(code));
  }();
  return tree;
}

namespace {

// Serves both as the score of an impossible keying and as the mark of an unreached state in the
// search's tables.
constexpr double kNoScore = -std::numeric_limits<double>::infinity();

}  // namespace

double letteredScoreOf(const std::vector<KeyingSegment>& segments, const KeyingModel& model,
                       const KeyingEvidence& evidence, const ElementTree& tree) {
  double score = 0;
  ElementTree::Node node = ElementTree::kRoot;
  bool afterMark = false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const KeyingSegment& s = segments[i];
    // True whenever another segment follows. A quiet stretch then pays idleExit for being left,
    // and a trailing one pays nothing.
    const bool beforeMark = i + 1 < segments.size();
    if (s.mark) {
      const bool dash = s.kind == SegmentKind::dash;
      if ((!dash && s.kind != SegmentKind::dot) || s.steps > model.longestMark()) return kNoScore;
      node = tree.child(node, dash);
      // Fails when no code of the tree continues from the node with this element.
      if (node == ElementTree::kNone) return kNoScore;
      score += (dash ? model.dashScore(s.steps) : model.dotScore(s.steps)) +
               evidence.markRatio(s.from, s.from + s.steps);
      afterMark = true;
      continue;
    }
    const double leaving = beforeMark ? model.idleExit() : 0;
    // Quiet before any mark is scored as idle, whatever its kind or idle flag.
    if (!afterMark) {
      score += static_cast<double>(s.steps) * model.idleStep() + leaving;
      continue;
    }
    // An idle stretch, a letter gap or a word gap closes the letter, which must end on a character
    // node. Its cost is subtracted and reading restarts at the root. An unread space also closes
    // the letter and is rejected below.
    const bool letterEnds = s.idle || s.kind != SegmentKind::inner;
    if (letterEnds) {
      if (!tree.character(node)) return kNoScore;
      score -= tree.cost(node);
      node = ElementTree::kRoot;
    }
    if (s.idle) {
      // Mirrors the search, which enters idle with shortestIdle steps at once.
      if (s.steps < model.shortestIdle()) return kNoScore;
      score += model.letteredIdleEntry() + static_cast<double>(s.steps) * model.idleStep() + leaving;
    } else if (s.steps > model.longestSpace()) {
      return kNoScore;
    } else if (s.kind == SegmentKind::inner) {
      score += model.innerScore(s.steps);
    } else if (s.kind == SegmentKind::letter) {
      score += model.letterScore(s.steps);
    } else if (s.kind == SegmentKind::word) {
      score += model.wordScore(s.steps);
    } else {
      return kNoScore;
    }
  }
  // A keying may stop inside a letter only on a mark whose node ends a character; a trailing inner
  // space is rejected here.
  if (node != ElementTree::kRoot) {
    if (!segments.back().mark || !tree.character(node)) return kNoScore;
    score -= tree.cost(node);
  }
  // Matches the search, where a first mark leaves idle[0] = 0 and pays idleExit.
  if (!segments.empty() && segments.front().mark) score += model.idleExit();
  return score;
}

namespace {

// Where a mark's path came from, packed with its length in a back pointer.
enum MarkSource : std::uint16_t { kFromInner = 0, kFromBetween = 1, kFromIdle = 2 };
// The length takes the low 14 bits (up to 16383) and the source kind the top two.
constexpr unsigned kSourceShift = 14;
constexpr std::uint16_t kLengthMask = (1u << kSourceShift) - 1;

}  // namespace

// The Viterbi recursion of likeliestKeying with the letter read so far in
// the state: a mark ends at step t on a node of the tree (the elements of
// its letter so far), reached from the node's parent by a dot or a dash; a
// space inside a letter keeps the node; a character ends at t where a mark
// on a character's node does; a gap between characters or idle follows a
// character's end, and a mark from between characters starts at the root.
// letteredScoreOf adds a path's parts in the same way, so the best path to
// each (step, state) is the best to the segment's start plus the segment,
// and the path found is the best of every keying the code allows. Scores
// are kept for the last `ring` steps (no segment reaches further back), the
// back pointers for every step (four bytes a node a step).
KeyingPath likeliestLetteredKeying(const KeyingModel& model, const KeyingEvidence& evidence,
                                   const ElementTree& tree) {
  using Node = ElementTree::Node;
  const std::size_t steps = evidence.steps(), nodes = tree.size();
  const std::size_t longestMark = model.longestMark(), longestSpace = model.longestSpace();
  const std::size_t shortestIdle = model.shortestIdle();
  // A longer segment would spill into the source bits of a back pointer.
  if (std::max(longestMark, longestSpace) > kLengthMask) throw std::length_error("segments too long for the grid");
  // A step reads back at most to a mark's start or to idle's entry, shortestIdle steps back. For
  // example, longestMark 30 and longestSpace 40 give shortestIdle 41 and a ring of 42 slots.
  const std::size_t ring = std::max(longestMark, shortestIdle) + 1;

  // The lengths each law keys.
  std::vector<std::size_t> dotLengths, dashLengths, innerLengths;
  for (std::size_t length = 1; length <= longestMark; ++length) {
    // Lengths whose law is minus infinity are never tried.
    if (model.dotScore(length) != kNoScore) dotLengths.push_back(length);
    if (model.dashScore(length) != kNoScore) dashLengths.push_back(length);
  }
  // Likeliest first, so that a mark's bound (markBound: the ratio is under
  // it) more often shows it cannot win and it is skipped unweighed.
  std::stable_sort(dotLengths.begin(), dotLengths.end(),
                   [&](std::size_t a, std::size_t b) { return model.dotScore(a) > model.dotScore(b); });
  std::stable_sort(dashLengths.begin(), dashLengths.end(),
                   [&](std::size_t a, std::size_t b) { return model.dashScore(a) > model.dashScore(b); });
  // These lengths stay ascending, so the space loop can break at the first one over t.
  for (std::size_t length = 1; length <= longestSpace; ++length)
    if (model.innerScore(length) != kNoScore) innerLengths.push_back(length);

  std::vector<double> mark(ring * nodes, kNoScore), space(ring * nodes, kNoScore);
  std::vector<double> ended(ring, kNoScore), between(ring, kNoScore), idle(ring, kNoScore);
  std::vector<std::uint16_t> markBack((steps + 1) * nodes, 0), spaceBack((steps + 1) * nodes, 0);
  std::vector<Node> endedNode(steps + 1, ElementTree::kNone);
  std::vector<std::uint16_t> betweenLength(steps + 1, 0);
  std::vector<char> betweenWords(steps + 1, 0), idleFromMark(steps + 1, 0);
  // The keying starts idle with score 0; every other state at step 0 is unreached.
  idle[0] = 0;
  for (std::size_t t = 1; t <= steps; ++t) {
    const std::size_t at = t % ring;
    double* markHere = &mark[at * nodes];
    double* spaceHere = &space[at * nodes];
    // Slots come round every `ring` steps, so this step's rows are cleared before they are filled.
    std::fill(markHere, markHere + nodes, kNoScore);
    std::fill(spaceHere, spaceHere + nodes, kNoScore);
    for (const bool dash : {false, true}) {
      for (const std::size_t length : dash ? dashLengths : dotLengths) {
        // The loop continues rather than breaks, because the lengths are sorted by score, not by
        // length.
        if (length > t) continue;
        const std::size_t from = t - length, there = from % ring;
        const double fromIdle = idle[there] + model.idleExit();
        // A mark at the root starts a letter, either after a gap between characters or out of
        // idle; ties go to the gap.
        const double rootSource = std::max(between[there], fromIdle);
        const std::uint16_t rootFrom = between[there] >= fromIdle ? kFromBetween : kFromIdle;
        const double* spaceThere = &space[there * nodes];
        const double law = dash ? model.dashScore(length) : model.dotScore(length);
        const double bound = evidence.markBound(from, t);
        double ratio = 0;
        bool weighed = false;
        for (const ElementTree::Step& step : tree.steps(dash)) {
          const double source = step.parent == ElementTree::kRoot ? rootSource : spaceThere[step.parent];
          // Because markBound is never below markRatio, a step that cannot beat the child's best
          // even with the bound is skipped. The ratio is computed at most once per length and kind
          // and shared by every step.
          if (source == kNoScore || source + law + bound <= markHere[step.child]) continue;
          if (!weighed) ratio = evidence.markRatio(from, t), weighed = true;
          const double score = source + law + ratio;
          if (score > markHere[step.child]) {
            markHere[step.child] = score;
            const std::uint16_t sourceKind = step.parent == ElementTree::kRoot ? rootFrom : std::uint16_t{kFromInner};
            markBack[t * nodes + step.child] = static_cast<std::uint16_t>(length | (sourceKind << kSourceShift));
          }
        }
      }
    }
    for (const std::size_t length : innerLengths) {
      if (length > t) break;
      const double law = model.innerScore(length);
      const double* markThere = &mark[((t - length) % ring) * nodes];
      // An inner space keeps the node of the mark before it.
      for (const Node n : tree.continued()) {
        if (markThere[n] == kNoScore) continue;
        const double score = markThere[n] + law;
        if (score > spaceHere[n]) {
          spaceHere[n] = score;
          spaceBack[t * nodes + n] = static_cast<std::uint16_t>(length);
        }
      }
    }
    ended[at] = kNoScore;
    // A character ends at t on the best mark at a character node, less that character's cost.
    // endedNode records the node for the traceback.
    for (const Node n : tree.characterNodes())
      if (markHere[n] - tree.cost(n) > ended[at]) {
        ended[at] = markHere[n] - tree.cost(n);
        endedNode[t] = n;
      }
    between[at] = kNoScore;
    for (std::size_t length = 1; length <= std::min(t, longestSpace); ++length) {
      const double before = ended[(t - length) % ring];
      if (before == kNoScore) continue;
      const double letter = before + model.letterScore(length), word = before + model.wordScore(length);
      // For each length, the better of the letter and word laws is kept; betweenWords is set only
      // where the word is strictly better.
      if (std::max(letter, word) > between[at]) {
        between[at] = std::max(letter, word);
        betweenLength[t] = static_cast<std::uint16_t>(length);
        betweenWords[t] = word > letter;
      }
    }
    const double stay = idle[(t - 1) % ring] + model.idleStep();
    // Entering idle from a character's end pays the entry and shortestIdle idle steps in one move,
    // so idle after a mark is never shorter than shortestIdle. After that, stay extends it one
    // step at a time.
    const double enter = t >= shortestIdle ? ended[(t - shortestIdle) % ring] + model.letteredIdleEntry() +
                                                 static_cast<double>(shortestIdle) * model.idleStep()
                                           : kNoScore;
    idle[at] = std::max(stay, enter);
    // Marks the steps where idle was entered rather than extended; the traceback scans back to the
    // nearest one.
    idleFromMark[t] = enter > stay;
  }

  enum class State { mark, space, ended, between, idle };
  const std::size_t last = steps % ring;
  KeyingPath path;
  // The keying must end idle, between characters or on a character's end; ties favour idle, then
  // between.
  State state = State::idle;
  path.score = idle[last];
  if (between[last] > path.score) path.score = between[last], state = State::between;
  if (ended[last] > path.score) path.score = ended[last], state = State::ended;
  std::vector<KeyingSegment> reversed;
  std::size_t t = steps;
  Node node = ElementTree::kRoot;
  while (t > 0) {
    // A character's end takes no time; it only names the node that the last mark ended on.
    if (state == State::ended) {
      node = endedNode[t];
      state = State::mark;
    } else if (state == State::mark) {
      const std::uint16_t back = markBack[t * nodes + node];
      const std::size_t length = back & kLengthMask;
      reversed.push_back({t - length, length, true, false, tree.reachedByDash(node) ? SegmentKind::dash : SegmentKind::dot});
      t -= length;
      node = tree.parent(node);
      // Back at the root, the letter began with this mark, and the source bits tell whether a gap
      // or idle came before it.
      if (node != ElementTree::kRoot) state = State::space;
      else state = (back >> kSourceShift) == kFromBetween ? State::between : State::idle;
    } else if (state == State::space) {
      const std::size_t length = spaceBack[t * nodes + node];
      reversed.push_back({t - length, length, false, false, SegmentKind::inner});
      t -= length;
      state = State::mark;
    } else if (state == State::between) {
      const std::size_t length = betweenLength[t];
      reversed.push_back({t - length, length, false, false, betweenWords[t] ? SegmentKind::word : SegmentKind::letter});
      t -= length;
      state = State::ended;
    } else {
      // Scans back to where idle was entered. If from reaches 0, idle ran from the start and the
      // segment is the quiet before any mark.
      std::size_t from = t;
      while (from > 0 && !idleFromMark[from]) --from;
      const std::size_t start = from > 0 ? from - shortestIdle : 0;
      // The entry covered shortestIdle steps before `from`. The kind is only a label, since
      // letteredScoreOf goes by the idle flag.
      reversed.push_back({start, t - start, false, true, from > 0 ? SegmentKind::word : SegmentKind::unread});
      t = start;
      state = State::ended;
    }
  }
  // The segments were gathered from the end, so they are reversed into time order.
  path.segments.assign(reversed.rbegin(), reversed.rend());
  return path;
}
