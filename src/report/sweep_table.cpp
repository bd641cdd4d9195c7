// CSV writing and reading of sweep rows, with fixed number formats so equal sweeps give equal
// files.
#include "report/sweep_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace apex {
namespace {

// Converts sweep rows to CSV text and back, and reduces a set of values to its mean and extremes.
// Header and Line produce the text. Parse takes it apart line by line, using Split for the fields
// and ReadNumber for the figures. The order of this list is the file format: Line writes its
// fields in this order and Parse reads them by index, so all three must change together.
constexpr const char* kColumns[] = {"track", "type", "player_vehicle", "difficulty", "seed",
                                    "racer", "vehicle", "player", "position", "laps",
                                    "best_lap", "total", "respawns", "finished",
                                    "unpaved"};
constexpr size_t kColumnCount = std::size(kColumns);

std::string Quoted(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  // Quotes inside the text are doubled, so a"b is written as "a""b", which Split turns back into
  // one quote.
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Seconds(float seconds) {
  // Zero stands for no time and is written as an empty field, which ReadNumber reads back as 0.
  if (seconds <= 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(seconds));
  return text;
}

/// The fields of one CSV line (quotes as written by Quoted).
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // A doubled quote inside a quoted field is one literal quote. This test must come before the
      // closing-quote test, which would otherwise end the field early.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

bool ReadNumber(const std::string& text, double& out) {
  if (text.empty()) {
    out = 0;
    return true;
  }
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The whole field has to be consumed, so "12x" is rejected although it starts with a number.
  return end && *end == '\0';
}

}  // namespace

std::string SweepTable::Header() {
  std::string out;
  for (const char* c : kColumns) out += (out.empty() ? "" : ",") + std::string(c);
  return out;
}

std::string SweepTable::Line(const Row& r) {
  return Quoted(r.track) + "," + Quoted(r.type) + "," + Quoted(r.playerVehicle) + "," +
         Quoted(r.difficulty) + "," + std::to_string(r.seed) + "," + Quoted(r.racer) + "," +
         Quoted(r.vehicle) + "," + (r.player ? "1" : "0") + "," + std::to_string(r.position) +
         "," + std::to_string(r.laps) + "," + Seconds(r.bestLap) + "," + Seconds(r.total) + "," +
         std::to_string(r.respawns) + "," + (r.finished ? "1" : "0") + "," + Seconds(r.unpaved);
}

Result<std::vector<SweepTable::Row>> SweepTable::Parse(const std::string& text) {
  std::vector<Row> rows;
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Steps over the line end. When the last line has none, this goes past the text's size and
    // ends the loop.
    start = end + 1;
    // Blank lines are counted before they are skipped, so the numbers in error messages match the
    // lines of the text.
    ++lineNumber;
    if (line.empty() || line == "\r") continue;
    if (lineNumber == 1) {
      if (line.rfind(kColumns[0], 0) != 0) return Error{"line 1: expected the header"};
      continue;
    }
    std::vector<std::string> f = Split(line);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // The fixed indices used below depend on this check.
    if (f.size() != kColumnCount)
      return Error{where + "expected " + std::to_string(kColumnCount) + " fields, got " +
                   std::to_string(f.size())};
    double n[kColumnCount] = {};
    // These are the numeric columns, seed and then player through unpaved. A new numeric column
    // has to be added here too, or its value stays 0.
    for (size_t k : {4u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u})
      if (!ReadNumber(f[k], n[k])) return Error{where + kColumns[k] + ": not a number"};
    Row r;
    r.track = f[0];
    r.type = f[1];
    r.playerVehicle = f[2];
    r.difficulty = f[3];
    r.seed = static_cast<unsigned>(n[4]);
    r.racer = f[5];
    r.vehicle = f[6];
    r.player = n[7] != 0;
    r.position = static_cast<int>(n[8]);
    r.laps = static_cast<int>(n[9]);
    r.bestLap = static_cast<float>(n[10]);
    r.total = static_cast<float>(n[11]);
    r.respawns = static_cast<int>(n[12]);
    r.finished = n[13] != 0;
    r.unpaved = static_cast<float>(n[14]);
    rows.push_back(r);
  }
  return rows;
}

SweepTable::Spread SweepTable::SpreadOf(const std::vector<float>& values) {
  Spread s;
  // An empty set keeps the default count of 0, which the chart uses to tell "no data" from a real
  // figure.
  if (values.empty()) return s;
  s.count = static_cast<int>(values.size());
  s.least = *std::min_element(values.begin(), values.end());
  s.most = *std::max_element(values.begin(), values.end());
  // For 60, 62 and 67 the result is mean 63, least 60 and most 67. The sum is kept in double to
  // limit rounding over many values.
  double sum = 0;
  for (float v : values) sum += v;
  s.mean = static_cast<float>(sum / static_cast<double>(values.size()));
  return s;
}

}  // namespace apex
