/*
 * Works out item and test statistics in steps. PickAttempts keeps the attempts that count and,
 * unless all are wanted, one for each student. MatrixOf lays them out with a row for each attempt
 * and a column for each question's number in the file, so shuffled runs line up. Analyse works
 * from that matrix alone. A statistic that cannot be computed travels as nullopt through the
 * helpers, and is tested for before a flag or another figure is built on it.
 */
#include "results/analysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace qz {

namespace {

double Sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// The sample covariance; nullopt with fewer than two values.
Value Covariance(const std::vector<double>& a, const std::vector<double>& b) {
  // The length comes from a alone, so b must hold at least as many values.
  std::size_t n = a.size();
  if (n < 2) return std::nullopt;
  double ma = Sum(a) / static_cast<double>(n), mb = Sum(b) / static_cast<double>(n);
  double c = 0;
  for (std::size_t i = 0; i < n; ++i) c += (a[i] - ma) * (b[i] - mb);
  return c / static_cast<double>(n - 1);
}

// Below this a variance counts as none: the values are whole marks, so any
// real spread is far larger.
constexpr double kNone = 1e-12;

Value Ratio(Value a, Value b) {
  if (!a || !b || std::fabs(*b) < kNone) return std::nullopt;
  return *a / *b;
}

}  // namespace

// The match is exact, case included; p keeps its old value when no name fits.
bool AttemptPickFromName(std::string_view name, AttemptPick& p) {
  constexpr std::pair<std::string_view, AttemptPick> kNames[] = {
      {"first", AttemptPick::First}, {"last", AttemptPick::Last}, {"best", AttemptPick::Best}, {"all", AttemptPick::All}};
  for (const auto& [n, v] : kNames)
    if (n == name) {
      p = v;
      return true;
    }
  return false;
}

std::vector<Attempt> PickAttempts(const std::vector<Attempt>& attempts, AttemptPick pick) {
  std::vector<const Attempt*> counted;
  for (const Attempt& a : attempts)
    if (a.state == AttemptState::Finished || a.state == AttemptState::Paper) counted.push_back(&a);
  // Oldest first, so that "first" and "the earlier of equals" are the first met.
  std::stable_sort(counted.begin(), counted.end(),
                   [](const Attempt* x, const Attempt* y) { return x->started < y->started; });
  std::vector<Attempt> out;
  if (pick == AttemptPick::All) {
    for (const Attempt* a : counted) out.push_back(*a);
    return out;
  }
  std::map<std::pair<std::string, std::string>, const Attempt*> chosen;
  std::vector<std::pair<std::string, std::string>> order;
  for (const Attempt* a : counted) {
    auto key = std::make_pair(a->login, a->name);
    auto [it, fresh] = chosen.emplace(key, a);
    if (fresh) {
      order.push_back(key);
      continue;
    }
    // The strict comparison keeps the earlier of equals: with 7, 9 and 9 right, Best stays with
    // the second attempt.
    if (pick == AttemptPick::Last || (pick == AttemptPick::Best && a->correct > it->second->correct)) it->second = a;
  }
  for (const auto& key : order) out.push_back(*chosen[key]);
  // Until here students stand in the order of their first attempts. If one started at 10 and 50
  // and another at 20, Last would give 50 before 20 without this sort.
  std::stable_sort(out.begin(), out.end(), [](const Attempt& x, const Attempt& y) { return x.started < y.started; });
  return out;
}

MarkMatrix MatrixOf(const std::vector<Attempt>& attempts, int questions) {
  MarkMatrix m;
  m.questions = questions;
  std::size_t k = static_cast<std::size_t>(questions);
  m.letters.assign(k, {});
  m.keys.assign(k, 0);
  // One bit for each letter seen, A being bit 0: the order CAB sets bits 2, 0 and 1, and the last
  // loop spells them out as ABC. The shift needs letters from A up, which CheckAttempt demands.
  std::vector<unsigned> seen(k, 0);
  for (const Attempt& a : attempts) {
    std::vector<std::uint8_t> x(k, 0);
    std::vector<char> p(k, 0);
    for (const ShownQuestion& q : a.questions) {
      if (q.number < 1 || q.number > questions) continue;
      std::size_t i = static_cast<std::size_t>(q.number - 1);
      x[i] = q.outcome == Outcome::Right ? 1 : 0;
      // A passed or timed-out question counts as no pick, whatever letter the record carries.
      p[i] = q.outcome == Outcome::Right || q.outcome == Outcome::Wrong ? q.picked : 0;
      if (!m.keys[i]) m.keys[i] = q.key;
      for (char c : q.order) seen[i] |= 1u << (c - 'A');
    }
    m.marks.push_back(std::move(x));
    m.picks.push_back(std::move(p));
    m.started.push_back(a.started);
  }
  for (std::size_t i = 0; i < k; ++i)
    for (int b = 0; b < 5; ++b)
      if (seen[i] & (1u << b)) m.letters[i] += static_cast<char>('A' + b);
  return m;
}

Value Mean(const std::vector<double>& v) {
  if (v.empty()) return std::nullopt;
  return Sum(v) / static_cast<double>(v.size());
}

Value SampleSd(const std::vector<double>& v) {
  // Marks 1, 0, 1, 1 have the mean 0.75 and squared deviations adding up to 0.75; divided by 3
  // that is 0.25, so the result is 0.5.
  Value c = Covariance(v, v);
  if (!c) return std::nullopt;
  return std::sqrt(std::max(0.0, *c));
}

Value Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  Value ab = Covariance(a, b), aa = Covariance(a, a), bb = Covariance(b, b);
  // With a and b equally long, all three covariances exist or none does, so testing ab covers the
  // other two.
  if (!ab || *aa < kNone || *bb < kNone) return std::nullopt;
  return *ab / std::sqrt(*aa * *bb);
}

// 27 percent of the attempts, rounded to the nearest whole: 10 attempts give floor(3.2) = 3. One
// attempt would give 0, hence the lower bound.
int GroupSize(int attempts) { return std::max(1, static_cast<int>(std::floor(0.27 * attempts + 0.5))); }

std::vector<int> ScoreCounts(const MarkMatrix& m) {
  // One slot more than there are questions, as scores run from 0 to all right.
  std::vector<int> counts(static_cast<std::size_t>(m.questions) + 1, 0);
  for (const auto& x : m.marks) ++counts[static_cast<std::size_t>(std::accumulate(x.begin(), x.end(), 0))];
  return counts;
}

Analysis Analyse(const MarkMatrix& m) {
  Analysis out;
  std::size_t s = m.marks.size(), k = static_cast<std::size_t>(m.questions);
  out.test.attempts = static_cast<int>(s);
  out.test.questions = m.questions;
  std::vector<double> total(s, 0);
  for (std::size_t a = 0; a < s; ++a) total[a] = std::accumulate(m.marks[a].begin(), m.marks[a].end(), 0.0);

  // Attempts by total descending, then by start ascending: the top n and the bottom n.
  std::vector<std::size_t> rank(s);
  std::iota(rank.begin(), rank.end(), 0);
  std::stable_sort(rank.begin(), rank.end(), [&](std::size_t x, std::size_t y) {
    if (total[x] != total[y]) return total[x] > total[y];
    return m.started[x] < m.started[y];
  });
  std::size_t n = static_cast<std::size_t>(GroupSize(static_cast<int>(s)));

  double itemVariances = 0;
  bool allVariances = s >= 2;
  for (std::size_t q = 0; q < k; ++q) {
    ItemStats it;
    it.number = static_cast<int>(q) + 1;
    it.key = m.keys[q];
    std::vector<double> x(s), rest(s);
    for (std::size_t a = 0; a < s; ++a) {
      x[a] = m.marks[a][q];
      // The total without this question, so that its own mark does not raise its discrimination.
      rest[a] = total[a] - x[a];
    }
    it.facility = Mean(x);
    it.sd = SampleSd(x);
    if (it.sd) itemVariances += *it.sd * *it.sd;
    it.discrimination = Correlation(x, rest);
    // Sorting both lists pairs the lowest marks with the lowest rests, which gives the largest
    // covariance these values can reach. Efficiency is the share of that maximum actually
    // achieved.
    std::vector<double> xs = x, rs = rest;
    std::sort(xs.begin(), xs.end());
    std::sort(rs.begin(), rs.end());
    it.efficiency = Ratio(Covariance(x, rest), Covariance(xs, rs));
    it.pointBiserial = Correlation(x, total);
    if (s >= 2) {
      double top = 0, bottom = 0;
      for (std::size_t i = 0; i < n; ++i) {
        top += x[rank[i]];
        bottom += x[rank[s - 1 - i]];
      }
      // With 10 attempts n is 3; if all of the top three and one of the bottom three were right,
      // this is (3 - 1) / 3, about 0.67.
      it.upperLower = (top - bottom) / static_cast<double>(n);
    }

    std::string letters = m.letters[q];
    for (std::size_t a = 0; a < s; ++a)
      if (char p = m.picks[a][q]; p && letters.find(p) == std::string::npos) letters += p;
    std::sort(letters.begin(), letters.end());
    // Added after the sort, which would otherwise put it first. The string counts its length, so
    // the loop below still reaches this zero character.
    letters += '\0';  // none
    for (char c : letters) {
      std::vector<double> picked(s);
      for (std::size_t a = 0; a < s; ++a) picked[a] = m.picks[a][q] == c ? 1 : 0;
      ChoiceShare share{c, s ? Sum(picked) / static_cast<double>(s) : 0.0};
      it.shares.push_back(share);
      if (c == 0 || c == it.key || s == 0) continue;
      // Exactly 5 percent is not flagged: one pick among 20 attempts passes, one among 21 does
      // not. The else means a rarely picked choice is not also tested for misleading, which is
      // when its pickers did better on the other questions.
      if (share.share < 0.05) it.flags.emplace_back("unused distractor");
      else if (Value r = Correlation(picked, rest); r && *r > 0) it.flags.emplace_back("misleading distractor");
    }
    std::vector<std::string> flags;
    if (it.efficiency && *it.efficiency < 0.15) flags.emplace_back("dubious");
    if (it.discrimination && *it.discrimination < 0.30) flags.emplace_back("revise");
    if (it.facility && *it.facility > 0.95) flags.emplace_back("too easy");
    if (it.facility && *it.facility < 0.05) flags.emplace_back("too hard");
    // Distractor flags once each, after the others.
    for (const std::string& f : it.flags)
      if (std::find(flags.begin(), flags.end(), f) == flags.end()) flags.push_back(f);
    it.flags = std::move(flags);
    out.items.push_back(std::move(it));
  }

  TestStats& t = out.test;
  // The items are already filled in here; only the test's own statistics stay undefined.
  if (s == 0 || k == 0) return out;
  double kk = static_cast<double>(k);
  std::vector<double> fraction(s);
  for (std::size_t a = 0; a < s; ++a) fraction[a] = total[a] / kk;
  t.mean = Mean(fraction);
  std::vector<double> sorted = fraction;
  std::sort(sorted.begin(), sorted.end());
  t.median = s % 2 ? sorted[s / 2] : (sorted[s / 2 - 1] + sorted[s / 2]) / 2;
  t.sd = SampleSd(fraction);
  Value totalSd = SampleSd(total);
  if (allVariances && k >= 2 && totalSd && *totalSd * *totalSd > kNone) {
    // Both variances are in whole marks, not fractions. With 4 questions, item variances adding up
    // to 0.8 and a total variance of 1.6, alpha is 4/3 * (1 - 0.5), about 0.67.
    t.alpha = kk / (kk - 1) * (1 - itemVariances / (*totalSd * *totalSd));
    t.errorRatio = std::sqrt(1 - *t.alpha);
    // t.sd is a fraction of the question count, so the standard error is one too.
    t.standardError = *t.errorRatio * *t.sd;
  }
  return out;
}

}  // namespace qz
