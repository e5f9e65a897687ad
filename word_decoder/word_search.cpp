#include "word_search.hpp"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "candidate_order.hpp"
#include "code_index.hpp"
#include "files.hpp"
#include "input_file.hpp"
#include "interruption.hpp"
#include "signal.hpp"

namespace {

enum class Answer { accept, back, reject, ended };

Answer readAnswer(InputFile& in) {
  int c = 0;
  do c = in.get();
  while (c != EOF && isSeparator(static_cast<unsigned char>(c)));
  if (c == EOF) return Answer::ended;
  if (c == 'y' || c == 'Y') return Answer::accept;
  if (c == 'b' || c == 'B') return Answer::back;
  return Answer::reject;
}

// A candidate's place in its level's order: its entry index in dictionary
// order, its rank in the ranked order.
using Place = std::uint32_t;

struct Candidate {
  std::uint32_t entry;
  Place place;
};

// One level of the search. Its candidates, its ranked order and its history
// are the tails of the shared stacks from `groupsBegin`, `rankedBegin` and
// `historyBegin` on while it is the deepest level; `message` is cut back to
// `messageLength` when it resumes.
struct Level {
  std::size_t pos;
  std::size_t messageLength;
  std::size_t groupsBegin;
  std::size_t rankedBegin;
  std::size_t historyBegin;
  Place nextFrom;      // the next candidate is the first at this place or after it
  Candidate asked;     // the candidate being asked (or accepted, while deeper levels run)
};

class WordSearch {
 public:
  WordSearch(std::string_view morse, const Dictionary& words, SearchIo io, const CandidateOrder* ranking)
      : morse_(morse), words_(words), io_(io), ranking_(ranking) {}

  void run() {
    std::optional<HoldInterruptions> hold(std::in_place);
    if (!enter(0)) return;
    while (!levels_.empty()) {
      const Candidate candidate = nextCandidate();
      if (candidate.entry == CodeIndex::none) {
        leave(/*takenBack=*/false);
        continue;
      }
      levels_.back().asked = candidate;
      ask(candidate.entry);
      // Every line is whole and flushed here, so an interruption may act at once.
      hold.reset();
      const Answer answer = readAnswer(io_.answers);
      hold.emplace();
      switch (answer) {
        case Answer::ended:
          io_.console.put('\n');
          return;
        case Answer::accept:
          accept(candidate);
          break;
        case Answer::back:
          back();
          break;
        case Answer::reject:
          answered(candidate);
          break;
      }
    }
  }

 private:
  // Starts a level at `pos` for the current message. False when the level
  // ends at once: a complete decoding (written out) or a message at the bound.
  bool enter(std::size_t pos) {
    if (pos == morse_.size()) {
      io_.decodings.write(message_);
      io_.decodings.put('\n');
      io_.decodings.flush();
      io_.decodings.throwIfFailed();
      return false;
    }
    if (message_.size() >= static_cast<std::size_t>(kInitialShortLen)) return false;
    levels_.push_back({pos, message_.size(), groups_.size(), ranked_.size(), history_.size(), 0, {}});
    if (!index_) index_.emplace(words_);
    index_->matchesAt(morse_, pos, groups_);
    if (ranking_ != nullptr) {
      // Ranking may take a while: what was written so far is seen meanwhile,
      // and an interruption ends the run at once.
      io_.console.flush();
      AllowInterruptions meanwhile;
      rankLevel();
    }
    return true;
  }

  // Puts the deepest level's candidates on the ranked stack, most likely first.
  void rankLevel() {
    const Level& level = levels_.back();
    std::vector<std::uint32_t> candidates;
    const CodeIndex::Group* groups = groups_.data() + level.groupsBegin;
    const CodeIndex::Group* groupsEnd = groups_.data() + groups_.size();
    for (std::uint32_t entry = CodeIndex::firstFrom(groups, groupsEnd, 0); entry != CodeIndex::none;
         entry = CodeIndex::firstFrom(groups, groupsEnd, entry + 1))
      candidates.push_back(entry);
    std::vector<std::uint32_t> accepted;
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i) accepted.push_back(levels_[i].asked.entry);
    const std::vector<std::uint32_t> ordered = ranking_->order(morse_, level.pos, accepted, candidates);
    ranked_.insert(ranked_.end(), ordered.begin(), ordered.end());
  }

  // Ends the deepest level. The level above then moves past the candidate
  // that opened it, or asks about it again when the acceptance was taken back.
  void leave(bool takenBack) {
    const Level ended = levels_.back();
    levels_.pop_back();
    groups_.resize(ended.groupsBegin);
    ranked_.resize(ended.rankedBegin);
    history_.resize(ended.historyBegin);
    if (levels_.empty()) return;
    message_.resize(levels_.back().messageLength);
    if (!takenBack) answered(levels_.back().asked);
  }

  Candidate nextCandidate() const {
    const Level& level = levels_.back();
    if (ranking_ != nullptr) {
      const std::size_t at = level.rankedBegin + level.nextFrom;
      return {at < ranked_.size() ? ranked_[at] : CodeIndex::none, level.nextFrom};
    }
    const std::uint32_t entry = CodeIndex::firstFrom(groups_.data() + level.groupsBegin,
                                                     groups_.data() + groups_.size(), level.nextFrom);
    return {entry, entry};
  }

  void ask(std::uint32_t candidate) {
    io_.console.write("Is \"");
    io_.console.write(message_);
    io_.console.write(words_.word(candidate));
    io_.console.write("\" valid?\n> ");
    io_.console.flush();
  }

  void accept(Candidate candidate) {
    const Level& level = levels_.back();
    const std::string_view word = words_.word(candidate.entry);
    const std::size_t after = level.pos + words_.code(candidate.entry).size();

    io_.console.write("accepted. trying.. ");
    io_.console.writeNumber(morse_.size() - after);
    io_.console.write(" chars to go\n");

    io_.acceptances.writeNumber(after);
    io_.acceptances.write(" : ");
    io_.acceptances.write(message_);
    io_.acceptances.write(word);
    io_.acceptances.put('\n');
    io_.acceptances.flush();
    io_.acceptances.throwIfFailed();

    message_.append(word);
    message_.push_back(' ');
    if (!enter(after)) {
      message_.resize(levels_.back().messageLength);
      answered(candidate);
    }
  }

  void back() {
    Level& level = levels_.back();
    if (history_.size() > level.historyBegin) {
      level.nextFrom = history_.back();
      history_.pop_back();
    } else if (levels_.size() > 1) {
      leave(/*takenBack=*/true);
    }
  }

  void answered(Candidate candidate) {
    history_.push_back(candidate.place);
    levels_.back().nextFrom = candidate.place + 1;
  }

  std::string_view morse_;
  const Dictionary& words_;
  std::optional<CodeIndex> index_;
  SearchIo io_;
  const CandidateOrder* ranking_;
  std::string message_;
  std::vector<Level> levels_;
  std::vector<CodeIndex::Group> groups_;
  std::vector<std::uint32_t> ranked_;   // each ranked level's entries, most likely first
  std::vector<Place> history_;          // each level's answered places, in the order answered
};

}  // namespace

void trying(std::string_view morse, const Dictionary& words, SearchIo io, const CandidateOrder* ranking) {
  WordSearch(morse, words, io, ranking).run();
}
