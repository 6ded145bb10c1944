/*
 * Turns attempts and their analysis into finished text: padded tables for a terminal, CSV, JSON,
 * and an HTML page with its charts drawn as inline SVG. The public functions build a string and
 * return it, and keep no state between calls. Small helpers at the top settle column widths,
 * number formats and HTML escaping; an undefined statistic becomes an en dash in the table and the
 * page, but null in JSON. The page is put together from the same helpers plus two chart builders,
 * which work out their own coordinates.
 */
#include "results/output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "platform/host.h"

namespace qz {

namespace {

constexpr std::string_view kUndefined = "\u2013";  // en dash

// Code points in a UTF-8 text.
std::size_t Width(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes in UTF-8 have the form 10xxxxxx, so counting the others counts code points.
  // The en dash has three bytes but width 1; padding by size() would shift every column after it.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// `s` cut or padded to `width` columns.
std::string Fit(std::string_view s, std::size_t width) {
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) {
      // Stops at the first byte of the code point that would be one too many, so a character is
      // never cut in half. The later bytes of the last one kept still get through.
      if (n == width) break;
      ++n;
    }
    out += static_cast<char>(c);
  }
  // n never passes width, so this subtraction can't wrap round.
  out.append(width - n, ' ');
  return out;
}

// Pads on the left and, unlike Fit, never cuts: a number too long for its column widens the line
// rather than losing digits.
std::string Right(std::string_view s, std::size_t width) {
  std::size_t w = Width(s);
  return w >= width ? std::string(s) : std::string(width - w, ' ') + std::string(s);
}

// An empty Value gives the en dash, so callers pass statistics straight in without testing them.
std::string Fixed(Value v, int decimals = 2) {
  if (!v) return std::string(kUndefined);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, *v);
  return buf;
}

// Ten significant digits without trailing zeros: 0.5 stays 0.5 and a third becomes 0.3333333333.
// An empty value gives the bare word null, so don't put quotes round the result.
std::string JsonNumber(Value v) {
  if (!v) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", *v);
  return buf;
}

// Both kinds of quote are escaped too, so the result fits element text as well as a quoted
// attribute.
std::string Html(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Hours appear only from 3600 seconds on: 3725 gives 1:02:05, 125 gives 2:05 and 59 gives 0:59.
std::string Duration(std::int64_t seconds) {
  char buf[32];
  if (seconds >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return buf;
}

std::string Score(const Attempt& a) { return std::to_string(a.correct) + "/" + std::to_string(a.questionCount); }

// Letter 0 stands for no letter; naming it keeps a NUL byte out of the output.
std::string LetterName(char c) { return c ? std::string(1, c) : std::string("none"); }

std::string Flags(const ItemStats& it) {
  std::string out;
  for (const std::string& f : it.flags) out += (out.empty() ? "" : ", ") + f;
  return out;
}

std::string Shares(const ItemStats& it) {
  std::string out;
  for (const ChoiceShare& s : it.shares) {
    if (!out.empty()) out += "  ";
    // The star marks the key's share, as in "A 0.20  B* 0.80". Testing the letter first keeps
    // "none" from being starred when the question has no key, as both are then 0.
    out += LetterName(s.letter) + (s.letter && s.letter == it.key ? "*" : "") + " " + Fixed(s.share);
  }
  return out;
}

// The format may hold at most four conversions, all for floating point, since the arguments go
// through as doubles; surplus ones are ignored. Whole numbers are therefore written with %.0f.
// Output past 255 bytes is cut, so keep each format short and join longer text outside.
std::string Format(const char* f, double a, double b = 0, double c = 0, double d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a plain char, pass the test
  // for control characters and be escaped. As it is, such bytes are copied unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string AttemptList(const std::vector<Attempt>& attempts) {
  // These widths include the single spaces that the rows add by hand: Login is 11 here but 10 and
  // a space below, Name 19 against 18 and one, Test 13 against 12 and one. Change both places
  // together.
  std::string out = Fit("Date", 17) + Fit("Login", 11) + Fit("Name", 19) + Fit("Test", 13) + Right("Score", 7) +
                    Right("%", 7) + "  " + Fit("Ended", 9) + Right("Time", 7) + "\n";
  for (const Attempt& a : attempts) {
    std::string line = Fit(FormatLocalMinute(a.started), 17) + Fit(a.login, 10) + " " + Fit(a.name, 18) + " " +
                       Fit(a.testName, 12) + " " + Right(Score(a), 7) + Right(PercentDigits(a.percent), 7) + "  " +
                       Fit(StateName(a.state), 9) + Right(Duration(a.ended - a.started), 7);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string CsvCell(std::string_view text) {
  std::string s;
  // Spreadsheets take a cell that begins with one of these as a formula; the apostrophe makes it
  // text. It goes in before the test for quoting, so =A1,B1 ends up as "'=A1,B1" with the quotes
  // outside.
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) s = "'";
  s += text;
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    // A quote within a quoted cell is doubled, so 5" tall becomes "5"" tall".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string AttemptsCsv(const std::vector<Attempt>& attempts, int questions) {
  // Thirteen fixed columns, in the same order as the first cells of each row below, then four for
  // each question number. A column added here needs its cell there.
  std::vector<std::string> header = {"attempt", "login",    "name",    "test",  "digest",   "started", "finished",
                                     "state",   "correct", "wrong",   "passed", "answered", "percent"};
  for (int i = 1; i <= questions; ++i)
    for (const char* part : {"_answer", "_key", "_points", "_seconds"})
      header.push_back(std::string("q").append(std::to_string(i)).append(part));
  // The right letter of each question, from any attempt that showed it.
  std::vector<char> keys(static_cast<std::size_t>(questions) + 1, 0);
  // The first attempt with a key for a question settles it. Numbers outside 1..questions are
  // passed over, as they would index outside the vector; slot 0 is unused.
  for (const Attempt& a : attempts)
    for (const ShownQuestion& q : a.questions)
      if (q.number >= 1 && q.number <= questions && !keys[q.number]) keys[q.number] = q.key;
  auto row = [](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) line += ',';
      line += CsvCell(cells[i]);
    }
    return line + "\r\n";
  };
  std::string out = row(header);
  for (const Attempt& a : attempts) {
    std::vector<std::string> cells = {a.id,
                                      a.login,
                                      a.name,
                                      a.testName,
                                      a.digest,
                                      FormatUtc(a.started),
                                      FormatUtc(a.ended),
                                      std::string(StateName(a.state)),
                                      std::to_string(a.correct),
                                      std::to_string(a.wrong),
                                      std::to_string(a.passed),
                                      std::to_string(a.answered),
                                      PercentDigits(a.percent)};
    // Finds a question by its number, so the columns don't depend on the order in which the
    // attempt holds its questions. One that was not shown stays null. The pointers lead into
    // a.questions and last only for this row.
    std::vector<const ShownQuestion*> shown(static_cast<std::size_t>(questions) + 1, nullptr);
    for (const ShownQuestion& q : a.questions)
      if (q.number >= 1 && q.number <= questions) shown[q.number] = &q;
    for (int i = 1; i <= questions; ++i) {
      const ShownQuestion* q = shown[i];
      // The attempt's own key comes first, then the one gathered from the other attempts. A
      // question not shown here can therefore have its key cell filled while its other three cells
      // are empty.
      char key = q && q->key ? q->key : keys[i];
      // A letter is written only for an outcome of Right or Wrong. With another outcome the answer
      // cell stays empty even when picked is set.
      bool picked = q && q->picked && (q->outcome == Outcome::Right || q->outcome == Outcome::Wrong);
      cells.push_back(picked ? std::string(1, q->picked) : std::string());
      cells.push_back(key ? std::string(1, key) : std::string());
      // 0 means shown but not right, empty means not shown, so a spreadsheet's average over the
      // column leaves out those who never had the question.
      cells.push_back(q ? (q->outcome == Outcome::Right ? "1" : "0") : "");
      cells.push_back(q ? std::to_string(q->seconds) : "");
    }
    out += row(cells);
  }
  return out;
}

std::string ItemsText(const Analysis& a, const AnalysisHeading& h) {
  const TestStats& t = a.test;
  std::string out = "Test " + h.testName + " (SHA-256 " + h.digest.substr(0, 12) + "...), " +
                    std::to_string(t.questions) + " questions\n";
  out += std::to_string(t.attempts) + " attempt" + (t.attempts == 1 ? "" : "s") + ": " + h.picked + "\n";
  out += "mean " + Fixed(t.mean) + "  median " + Fixed(t.median) + "  sd " + Fixed(t.sd) + "\n";
  out += "alpha " + Fixed(t.alpha) + "  error ratio " + Fixed(t.errorRatio) + "  standard error " +
         Fixed(t.standardError) + "\n\n";
  // 3 + 5 + 16 + 6 * 6 = 60 columns before the flags.
  out += "  # key facility          sd  discr  effic  p-bis    u-l  flags\n";
  for (const ItemStats& it : a.items) {
    // Facility in tenths, halves rounded up: 0.74 fills 7 cells of the bar and 0.75 fills 8. An
    // undefined facility leaves the bar empty beside its en dash.
    int filled = it.facility ? static_cast<int>(std::lround(*it.facility * 10)) : 0;
    std::string bar;
    for (int i = 0; i < 10; ++i) bar += i < filled ? "\u2588" : "\u00b7";
    // A question without a key shows "n", the first letter of "none", which keeps that column one
    // character wide.
    std::string line = Right(std::to_string(it.number), 3) + "  " + LetterName(it.key).substr(0, 1) + "  " +
                       Right(Fixed(it.facility), 4) + " " + bar + " " + Right(Fixed(it.sd), 5) +
                       Right(Fixed(it.discrimination), 7) + Right(Fixed(it.efficiency), 7) +
                       Right(Fixed(it.pointBiserial), 7) + Right(Fixed(it.upperLower), 7);
    // Flags in the last 20 columns, on as many lines as they need.
    std::string flags = Flags(it);
    // Measured in code points, because the bar's characters take two or three bytes each;
    // line.size() would indent the follow-on lines too far.
    std::string pad(Width(line), ' ');
    bool first = true;
    // The test of first lets a question without flags still print its line once.
    while (!flags.empty() || first) {
      std::size_t cut = flags.size();
      if (cut > 18) {
        // Breaks after the last comma at or before position 18 and leaves that comma on the upper
        // line: with commas at 9 and 17 in a longer text, cut becomes 18. Where there is no such
        // comma the whole rest goes on one line. Either way cut is above 0, so the loop ends.
        cut = flags.rfind(", ", 18);
        cut = cut == std::string::npos ? flags.size() : cut + 1;
      }
      std::string part = flags.substr(0, cut);
      while (!part.empty() && part.back() == ' ') part.pop_back();
      out += (first ? line : pad) + (part.empty() ? "" : "  " + part) + "\n";
      // The space after the comma goes as well, so the next part starts flush under the first.
      flags.erase(0, cut);
      while (!flags.empty() && flags[0] == ' ') flags.erase(0, 1);
      first = false;
    }
    out += "        " + Shares(it) + "\n";
  }
  return out;
}

std::string ItemsJson(const Analysis& a, const AnalysisHeading& h) {
  const TestStats& t = a.test;
  std::string out = "{\n  \"test\": {\"name\": " + JsonString(h.testName) + ", \"digest\": " + JsonString(h.digest) +
                    ", \"questions\": " + std::to_string(t.questions) + ", \"attempts\": " +
                    std::to_string(t.attempts) + ", \"mean\": " + JsonNumber(t.mean) +
                    ", \"median\": " + JsonNumber(t.median) + ", \"sd\": " + JsonNumber(t.sd) +
                    ", \"alpha\": " + JsonNumber(t.alpha) + ", \"error_ratio\": " + JsonNumber(t.errorRatio) +
                    ", \"standard_error\": " + JsonNumber(t.standardError) + "},\n  \"questions\": [";
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    const ItemStats& it = a.items[i];
    // The comma goes before each element but the first, since JSON allows none after the last.
    out += i ? ",\n    " : "\n    ";
    out += "{\"number\": " + std::to_string(it.number) +
           ", \"key\": " + (it.key ? JsonString(std::string(1, it.key)) : std::string("null")) +
           ", \"facility\": " + JsonNumber(it.facility) + ", \"sd\": " + JsonNumber(it.sd) +
           ", \"discrimination_index\": " + JsonNumber(it.discrimination) +
           ", \"discriminative_efficiency\": " + JsonNumber(it.efficiency) +
           ", \"point_biserial\": " + JsonNumber(it.pointBiserial) + ", \"upper_lower\": " +
           JsonNumber(it.upperLower) + ", \"choice_share\": {";
    // The shares form an object with the choice letters as names; letter 0 goes under "none".
    for (std::size_t j = 0; j < it.shares.size(); ++j)
      out += (j ? ", " : "") + JsonString(LetterName(it.shares[j].letter)) + ": " + JsonNumber(it.shares[j].share);
    out += "}, \"flags\": [";
    for (std::size_t j = 0; j < it.flags.size(); ++j) out += (j ? ", " : "") + JsonString(it.flags[j]);
    out += "]}";
  }
  out += a.items.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

namespace {

// The histogram: one bar (a mark) per score 0..k.
std::string Histogram(const MarkMatrix& m) {
  std::vector<int> counts = ScoreCounts(m);
  // At least 1, so that with no attempts the bar heights divide by 1 rather than 0 and come out as
  // 0. The dereference needs ScoreCounts to return at least one entry, and so does the division
  // for slot.
  int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
  const double w = 640, h = 220, left = 40, bottom = 30, top = 10;
  // The 10 units left free on the right match the axis, which ends at w - 10. For 21 scores, 590
  // units give slots of about 28.1.
  double slot = (w - left - 10) / static_cast<double>(counts.size());
  std::string svg = Format("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" id=\"histogram\" "
                           "viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" height=\"%.0f\">",
                           w, h, w, h);
  svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>", left, h - bottom,
                w - 10, h - bottom);
  svg += Format("<text x=\"10\" y=\"%.1f\" class=\"axis\">%.0f</text>", top + 10, most);
  svg += Format("<text x=\"10\" y=\"%.1f\" class=\"axis\">0</text>", h - bottom);
  // Labels thin out as the slots narrow: each score up to 20 slots, every 5th for 21 to 50, every
  // 10th above that. A test of 20 questions has the scores 0 to 20, so 21 slots, and is labelled
  // 0, 5, 10, 15, 20.
  int every = counts.size() > 50 ? 10 : counts.size() > 20 ? 5 : 1;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    // The plot is 180 units high and SVG's y grows downwards, so a bar starts at the axis less its
    // height. A count of 3 where the highest is 4 gives 135, drawn from y = 55 down to 190.
    double bh = (h - bottom - top) * counts[s] / most;
    double x = left + slot * static_cast<double>(s);
    // One unit is left free on each side of a bar; the minimum of 1 keeps bars visible when slots
    // get very narrow. The rect stays open here so that the title becomes its child, which
    // browsers show as a tooltip.
    svg += Format("<rect class=\"mark\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#4a7ebb\">", x + 1,
                  h - bottom - bh, std::max(1.0, slot - 2), bh);
    svg += "<title>score " + std::to_string(s) + ": " + std::to_string(counts[s]) + "</title></rect>";
    if (s % static_cast<std::size_t>(every) == 0)
      svg += Format("<text x=\"%.2f\" y=\"%.1f\" class=\"axis\" text-anchor=\"middle\">", x + slot / 2,
                    h - bottom + 14) +
             std::to_string(s) + "</text>";
  }
  svg += Format("<text x=\"%.1f\" y=\"%.1f\" class=\"axis\" text-anchor=\"middle\">score (questions right)</text>",
                (w + left) / 2, h - 2);
  return svg + "</svg>";
}

// Facility (x, 0..1) against discrimination (y, -1..1): one labelled point
// (a mark) per question; the flag bands shaded.
std::string Scatter(const Analysis& a) {
  const double w = 640, h = 360, left = 50, right = 20, top = 15, bottom = 40;
  double pw = w - left - right, ph = h - top - bottom;
  // X and Y turn data into SVG coordinates, and Y flips the axis: X(0) is 50 and X(1) is 620,
  // while Y(1) is 15, Y(0) is 167.5 and Y(-1) is 320.
  auto X = [&](double f) { return left + pw * f; };
  auto Y = [&](double d) { return top + ph * (1 - (d + 1) / 2); };
  std::string svg = Format("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" id=\"scatter\" "
                           "viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" height=\"%.0f\">",
                           w, h, w, h);
  // Bands: too hard (facility < 0.05), too easy (> 0.95), revise (discrimination < 0.30).
  svg += Format("<rect class=\"band\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f3d9d9\"/>",
                X(0), Y(1), X(0.05) - X(0), ph);
  svg += Format("<rect class=\"band\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f3d9d9\"/>",
                X(0.95), Y(1), X(1) - X(0.95), ph);
  // SVG paints in document order, so this band lies over the two before it and its opacity lets
  // them show through. It runs from y = 121.75 down to 320; Y(-1) is the larger coordinate, hence
  // the order of the subtraction.
  svg += Format("<rect class=\"band\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f7ecc8\" "
                "fill-opacity=\"0.7\"/>",
                X(0), Y(0.30), pw, Y(-1) - Y(0.30));
  // The frame comes after the bands, which would otherwise cover the inner half of its stroke.
  svg += Format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#444\"/>", X(0),
                Y(1), pw, ph);
  svg += Format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#999\" stroke-dasharray=\"3 3\"/>",
                X(0), Y(0), X(1), Y(0));
  for (double f : {0.0, 0.25, 0.5, 0.75, 1.0})
    svg += Format("<text x=\"%.2f\" y=\"%.2f\" class=\"axis\" text-anchor=\"middle\">%.2f</text>", X(f),
                  h - bottom + 14, f);
  for (double d : {-1.0, -0.5, 0.0, 0.3, 0.5, 1.0})
    svg += Format("<text x=\"%.2f\" y=\"%.2f\" class=\"axis\" text-anchor=\"end\">%.2f</text>", left - 4, Y(d) + 4,
                  d);
  svg += Format("<text x=\"%.1f\" y=\"%.1f\" class=\"axis\" text-anchor=\"middle\">facility</text>", left + pw / 2,
                h - 4);
  svg += Format("<text x=\"12\" y=\"%.1f\" class=\"axis\" transform=\"rotate(-90 12 %.1f)\" "
                "text-anchor=\"middle\">discrimination</text>",
                top + ph / 2, top + ph / 2);
  for (const ItemStats& it : a.items) {
    // Undefined values are placed at 0 so that the question still appears. Only a missing
    // discrimination makes the point hollow; a missing facility alone doesn't show.
    double f = it.facility.value_or(0), d = it.discrimination.value_or(0);
    bool known = it.discrimination.has_value();
    // Circle, number and title share one group, so each question makes a single mark.
    svg += Format("<g class=\"mark\"><circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" ", X(f), Y(d)) +
           (known ? "fill=\"#2b5d99\"" : "fill=\"white\" stroke=\"#2b5d99\"") + "/>" +
           Format("<text x=\"%.2f\" y=\"%.2f\" class=\"label\">", X(f) + 5, Y(d) - 5) +
           std::to_string(it.number) + "</text><title>question " + std::to_string(it.number) + "</title></g>";
  }
  return svg + "</svg>";
}

}  // namespace

// The analysis, the matrix and the counted attempts must belong together: the page shows them side
// by side and compares nothing between them.
std::string ReportPage(const Analysis& a, const MarkMatrix& m, const std::vector<Attempt>& counted,
                       const AnalysisHeading& h) {
  const TestStats& t = a.test;
  // The charset has to be declared, as the en dash and the names go out as raw UTF-8. The
  // break-inside rules keep a table row or a chart from being split between two printed pages.
  std::string p =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Results: " + Html(h.testName) +
      "</title>\n<style>\n"
      "@page { size: A4; margin: 14mm; }\n"
      "body { font-family: sans-serif; font-size: 10pt; color: #222; max-width: 180mm; margin: auto; }\n"
      "h1 { font-size: 16pt; margin-bottom: 2pt; } h2 { font-size: 12pt; margin-top: 14pt; }\n"
      "table { border-collapse: collapse; width: 100%; } th, td { border-bottom: 1px solid #ccc; padding: 2pt 4pt;"
      " text-align: right; } th.l, td.l { text-align: left; }\n"
      "tr { break-inside: avoid; } svg.chart { width: 100%; height: auto; break-inside: avoid; }\n"
      ".axis { font-size: 10px; fill: #444; } .label { font-size: 9px; fill: #123; }\n"
      ".summary td { border: none; text-align: left; }\n"
      "</style></head><body>\n";
  p += "<h1>Results: " + Html(h.testName) + "</h1>\n<p>SHA-256 " + Html(h.digest) + "<br>" +
       std::to_string(t.attempts) + " attempts: " + Html(h.picked) + "</p>\n";
  p += "<h2>Summary</h2>\n<table class=\"summary\">";
  // Appends straight to p and puts v in without escaping, so pass only text free of markup
  // characters, such as the numbers below; anything else needs Html first.
  auto row = [&](const char* name, const std::string& v) {
    p += "<tr><td>" + std::string(name) + "</td><td>" + v + "</td></tr>";
  };
  row("Questions", std::to_string(t.questions));
  row("Attempts", std::to_string(t.attempts));
  row("Mean", Fixed(t.mean));
  row("Median", Fixed(t.median));
  row("Standard deviation", Fixed(t.sd));
  row("Alpha", Fixed(t.alpha));
  row("Error ratio", Fixed(t.errorRatio));
  row("Standard error", Fixed(t.standardError));
  p += "</table>\n<h2>Scores</h2>\n" + Histogram(m) + "\n";
  p += "<h2>Facility and discrimination</h2>\n" + Scatter(a) +
       "\n<p>Shaded: too hard (facility below 0.05), too easy (above 0.95), revise (discrimination below 0.30). "
       "A hollow point has no discrimination (no variance) and stands on the zero line.</p>\n";
  p += "<h2>Questions</h2>\n<table class=\"items\"><tr><th>#</th><th>Key</th><th>Facility</th><th>SD</th>"
       "<th>Discr.</th><th>Effic.</th><th>P-bis.</th><th>U-L</th><th class=\"l\">Choices</th>"
       "<th class=\"l\">Flags</th></tr>\n";
  for (const ItemStats& it : a.items) {
    // Shares parts its entries with two spaces, which a browser draws as one.
    p += "<tr><td>" + std::to_string(it.number) + "</td><td>" + LetterName(it.key) + "</td><td>" +
         Fixed(it.facility) + "</td><td>" + Fixed(it.sd) + "</td><td>" + Fixed(it.discrimination) + "</td><td>" +
         Fixed(it.efficiency) + "</td><td>" + Fixed(it.pointBiserial) + "</td><td>" + Fixed(it.upperLower) +
         "</td><td class=\"l\">" + Html(Shares(it)) + "</td><td class=\"l\">" + Html(Flags(it)) + "</td></tr>\n";
  }
  p += "</table>\n<h2>Students</h2>\n<table class=\"students\"><tr><th class=\"l\">Login</th><th class=\"l\">Name"
       "</th><th class=\"l\">Started</th><th>Score</th><th>%</th><th class=\"l\">State</th></tr>\n";
  // Sorting pointers leaves counted in its own order and copies no attempt.
  std::vector<const Attempt*> byScore;
  for (const Attempt& x : counted) byScore.push_back(&x);
  // The order is by name, then by login, comparing bytes, so "Zoe" comes before "adam". The sort
  // is stable: several attempts by one student stay in the order they have in counted.
  std::stable_sort(byScore.begin(), byScore.end(), [](const Attempt* x, const Attempt* y) {
    return x->name != y->name ? x->name < y->name : x->login < y->login;
  });
  for (const Attempt* x : byScore)
    p += "<tr><td class=\"l\">" + Html(x->login) + "</td><td class=\"l\">" + Html(x->name) + "</td><td class=\"l\">" +
         FormatLocalMinute(x->started) + "</td><td>" + Score(*x) + "</td><td>" + PercentDigits(x->percent) +
         "</td><td class=\"l\">" + std::string(StateName(x->state)) + "</td></tr>\n";
  p += "</table>\n</body></html>\n";
  return p;
}

}  // namespace qz
