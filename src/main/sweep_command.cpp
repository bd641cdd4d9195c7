// The sweep: races handed to child processes of this program (each prints its rows as CSV),
// at most `jobs` at once, their rows gathered in the sweep's own order whatever order they
// end in, so equal sweeps write equal files.
#include "main/sweep_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/reflection.h"
#include "race/race_manager.h"
#include "main/sweep_race.h"
#include "report/sweep_summary.h"

// Runs a balance sweep: a plan text becomes lists of tracks, types, vehicles, difficulties and
// seeds, and every combination is one race in its own child process. A race is known by its index
// alone, from which its arguments are worked out. The main loop starts children up to the job
// limit, polls their pipes, and files each one's rows under its index. Once all have ended, the
// rows are joined into one CSV, written, parsed back and drawn as a picture. A failed race costs
// its rows and the exit code, not the rest of the sweep.
extern char** environ;

namespace apex {
namespace {

// The race types a plan may name, in the order "all" runs them.
constexpr const char* kRaceTypes[] = {"Circuit",     "LapKnockout", "TimeTrial", "SpeedTrap",
                                      "Checkpoints", "Elimination", "Drift"};
// "Custom" can be asked for and is part of "all", but a plan that names no difficulties leaves it
// out.
constexpr const char* kDifficulties[] = {"Custom", "Easy", "Medium", "Hard"};

// Splits at commas and drops empty pieces, so "a,,b," gives a and b, and an empty text gives an
// empty list.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

/// Names from `text` ("all" for every one of `known`), each checked against `known`.
Result<std::vector<std::string>> Names(const std::string& key, const std::string& text,
                                       const std::vector<std::string>& known) {
  // Returned as it is, even when empty; Parse refuses empty track and vehicle lists at its end.
  if (text == "all") return known;
  std::vector<std::string> names = SplitList(text);
  if (names.empty()) return Error{"sweep: '" + key + "' names nothing"};
  for (const std::string& n : names)
    if (std::find(known.begin(), known.end(), n) == known.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : "|") + k;
      return Error{"sweep: unknown " + key + " '" + CommandLine::Printable(n) + "' (expected " +
                   list + ")"};
    }
  return names;
}

// Accepts a decimal number only if the whole text is used up: "12x" stops at the x and is refused.
// An empty text needs its own test because strtol reads it as 0, and errno is cleared first
// because strtol sets it on overflow but never resets it.
Result<long> Number(const std::string& key, const std::string& text, long least, long most) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || errno != 0 || v < least || v > most)
    return Error{"sweep: '" + key + "' must be a whole number from " + std::to_string(least) +
                 " to " + std::to_string(most) + ", got '" + CommandLine::Printable(text) + "'"};
  return v;
}

Result<std::vector<unsigned>> Seeds(const std::string& text) {
  std::vector<unsigned> seeds;
  // The seeds a race takes and reports: 32-bit values.
  constexpr long kMostSeed = 4294967295L;
  for (const std::string& part : SplitList(text)) {
    // The search starts at the second character, so "-5" is not taken for a range; it goes to
    // Number whole and is refused as below 0.
    size_t dash = part.find('-', 1);
    if (dash == std::string::npos) {
      auto v = Number("seeds", part, 0, kMostSeed);
      if (!v) return Error{v.error()};
      seeds.push_back(static_cast<unsigned>(v.value()));
      continue;
    }
    auto from = Number("seeds", part.substr(0, dash), 0, kMostSeed);
    if (!from) return Error{from.error()};
    // The first seed is the lower bound for the second, so "5-3" is refused while "5-5" gives one
    // seed.
    auto to = Number("seeds", part.substr(dash + 1), from.value(), kMostSeed);
    if (!to) return Error{to.error()};
    // Checked before the range is expanded, so a huge one never fills memory. A range holds to -
    // from + 1 seeds, so one of exactly kMaxRaces still passes.
    if (to.value() - from.value() >= SweepPlan::kMaxRaces)
      return Error{"sweep: 'seeds' range " + part + " is longer than " +
                   std::to_string(SweepPlan::kMaxRaces)};
    // The counter is wider than a seed: a 32-bit one would wrap to 0 after the largest seed and
    // never end the loop.
    for (long s = from.value(); s <= to.value(); ++s) seeds.push_back(static_cast<unsigned>(s));
  }
  if (seeds.empty()) return Error{"sweep: 'seeds' names no seed"};
  return seeds;
}

// Rounds to whole seconds and shows hours only when needed: 65 gives "1:05", 3725.4 gives
// "1:02:05".
std::string TimeText(double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

/// One race process: its pipe ends and what it printed.
struct Child {
  int index = -1;
  pid_t pid = -1;
  // Read ends of the child's pipes; -1 marks one as closed, and the child counts as done when both
  // are.
  int out = -1, err = -1;
  std::string stdoutText, stderrText;
};

/// Starts `program` with `args`, its output into pipes.
Result<Child> Spawn(const std::string& program, const std::vector<std::string>& args) {
  // On success the caller owns the process and both read ends, and must drain, close and wait for
  // them; on failure everything opened here is closed again.
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return Error{std::string("sweep: no pipe: ") + std::strerror(errno)};
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return Error{std::string("sweep: no pipe: ") + std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes to the pipes as its stdout and stderr, and closes the read ends, which belong
  // to the parent.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // The pointers refer to the strings of `program` and `args`, which outlive the call; the list
  // must end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child c;
  int spawned = posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its write ends, or its reads would never see the end of the output
  // after the child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  // posix_spawn returns the error number itself, so the message is made from that and not from
  // errno.
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return Error{"sweep: cannot start " + program + ": " + std::strerror(spawned)};
  }
  c.out = outPipe[0];
  c.err = errPipe[0];
  return c;
}

/// Reads what is there; false once the pipe is closed.
bool Drain(int& fd, std::string& into) {
  if (fd < 0) return false;
  char buffer[8192];
  // One read per call; whatever exceeds the buffer is picked up after the next poll, so one
  // talkative child does not hold up the others.
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // Interrupted or nothing to read yet: the pipe is still open.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // End of output or a real error. Setting the caller's descriptor to -1 keeps it from being
  // polled or closed again.
  close(fd);
  fd = -1;
  return false;
}

// Ignores newlines at the end, so "a\nb\n" gives "b"; used to show the final error line of a
// failed race.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

Status WriteWhole(const std::string& path, const std::string& text) {
  // Written beside the target and then renamed over it, so an older file stays whole until the new
  // one is complete.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings out write errors, such as a full disk, before the old file is replaced.
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return Error{path + ": cannot be written"};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    return Error{path + ": cannot be written (" + ec.message() + ")"};
  }
  return {};
}

}  // namespace

// Starts from a full set of defaults, then lets each key=value word replace one of them. Any word
// that does not fit ends the parse with an error, so a returned plan has been checked throughout.
Result<SweepPlan> SweepPlan::Parse(const std::string& text) {
  SweepPlan plan;
  const std::vector<std::string> tracks = HeadlessRace::Tracks();
  const std::vector<std::string> vehicles = HeadlessRace::Vehicles();
  plan.tracks = tracks;
  plan.vehicles = vehicles;
  plan.difficulties = {"Easy", "Medium", "Hard"};
  plan.types = {"Circuit"};
  plan.seeds = {1};
  std::string words = text;
  // Semicolons count as spaces, so "laps=2;seeds=1-3" reads the same as two separate words.
  std::replace(words.begin(), words.end(), ';', ' ');
  size_t start = 0;
  std::vector<std::string> seen;
  while (start < words.size()) {
    size_t end = words.find_first_of(" \t\n", start);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(start, end - start);
    start = end + 1;
    // Two separators in a row leave an empty word between them.
    if (word.empty()) continue;
    size_t eq = word.find('=');
    // A word such as "=3" has no key and is refused like one without the sign.
    if (eq == std::string::npos || eq == 0)
      return Error{"sweep: expected key=value, got '" + CommandLine::Printable(word) + "'"};
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      return Error{"sweep: '" + CommandLine::Printable(key) + "' given twice"};
    seen.push_back(key);
    if (key == "tracks") {
      auto n = Names("track", value, tracks);
      if (!n) return Error{n.error()};
      plan.tracks = n.value();
    } else if (key == "vehicles") {
      auto n = Names("vehicle", value, vehicles);
      if (!n) return Error{n.error()};
      plan.vehicles = n.value();
    } else if (key == "difficulties") {
      auto n = Names("difficulty", value,
                     std::vector<std::string>(std::begin(kDifficulties), std::end(kDifficulties)));
      if (!n) return Error{n.error()};
      plan.difficulties = n.value();
    } else if (key == "types") {
      auto n = Names("type", value,
                     std::vector<std::string>(std::begin(kRaceTypes), std::end(kRaceTypes)));
      if (!n) return Error{n.error()};
      plan.types = n.value();
    } else if (key == "seeds") {
      auto s = Seeds(value);
      if (!s) return Error{s.error()};
      plan.seeds = s.value();
    } else if (key == "laps") {
      auto v = Number("laps", value, 1, HeadlessRace::kMaxLaps);
      if (!v) return Error{v.error()};
      plan.laps = static_cast<int>(v.value());
    } else if (key == "opponents") {
      auto v = Number("opponents", value, 0, HeadlessRace::kMaxOpponents);
      if (!v) return Error{v.error()};
      plan.opponents = static_cast<int>(v.value());
    } else {
      return Error{"sweep: unknown key '" + CommandLine::Printable(key) +
                   "' (expected tracks, vehicles, difficulties, types, seeds, laps, opponents)"};
    }
  }
  // An empty list would make the race count 0 and have RaceArguments divide by zero.
  if (plan.tracks.empty()) return Error{"sweep: no track in the content folders (see --list)"};
  if (plan.vehicles.empty()) return Error{"sweep: no vehicle in the content folders (see --list)"};
  // Multiplied as double so that long lists cannot overflow before the limit is tested. For
  // example 2 tracks, 3 vehicles, 3 difficulties, 1 type and 4 seeds make 72 races.
  const double races = static_cast<double>(plan.tracks.size()) * plan.vehicles.size() *
                       plan.difficulties.size() * plan.types.size() * plan.seeds.size();
  if (races > kMaxRaces)
    return Error{"sweep: " + std::to_string(static_cast<long long>(races)) +
                 " races asked for, at most " + std::to_string(kMaxRaces)};
  return plan;
}

// Relies on the limit checked in Parse to fit an int.
int SweepPlan::raceCount() const {
  return static_cast<int>(tracks.size() * vehicles.size() * difficulties.size() * types.size() *
                          seeds.size());
}

void SweepCommand::AddOptions(CommandLine& cl) {
  cl.AddOption("--sweep", "PLAN",
               "race a balance sweep: key=value words (tracks, vehicles, difficulties, types, "
               "seeds, laps, opponents), e.g. \"tracks=all seeds=1-3 laps=2\"");
  cl.AddOption("--sweep-csv", "FILE",
               "where the sweep's CSV goes (default sweep.csv; the picture beside it, .png)");
  cl.AddOption("--jobs", "N", "races the sweep runs at once (default: one per core)");
  SweepRace::AddOptions(cl);
}

Result<SweepCommand::Options> SweepCommand::ReadOptions(const CommandLine& cl) {
  Options o;
  auto plan = SweepPlan::Parse(cl.Get("--sweep"));
  if (!plan) return Error{plan.error()};
  o.plan = plan.value();
  if (cl.Has("--sweep-csv")) {
    o.csvPath = cl.Get("--sweep-csv");
    if (o.csvPath.empty()) return Error{"argument '--sweep-csv' needs a file"};
  }
  // The picture sits beside the table: sweep.csv gives sweep.png.
  std::filesystem::path picture(o.csvPath);
  picture.replace_extension(".png");
  o.picturePath = picture.string();
  // A table that is itself named x.png would be overwritten by its picture, which therefore
  // becomes x.png.png.
  if (o.picturePath == o.csvPath) o.picturePath += ".png";
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto jobs = cl.GetInt("--jobs", cores);
  if (!jobs) return Error{jobs.error()};
  if (jobs.value() < 1 || jobs.value() > kMaxJobs)
    return Error{"argument '--jobs' must be from 1 to " + std::to_string(kMaxJobs)};
  o.jobs = jobs.value();
  std::error_code ec;
  // On Linux this link leads to the running executable, so the children run the same build
  // wherever it was started from.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  o.program = ec ? "apex" : self.string();
  // The races run in the headless program beside this one when it is there: it loads no window,
  // graphics or sound libraries, and races exactly as this program does.
  if (!ec) {
    std::filesystem::path headless = self.parent_path() / "apex_headless";
    // Taken only if it can be executed, and skipped when this program already is the headless one.
    if (self.filename() != headless.filename() && access(headless.c_str(), X_OK) == 0)
      o.program = headless.string();
  }
  // The children must search the same content folder, or they might not find the tracks and
  // vehicles the plan was checked against.
  if (cl.Has("--content")) o.passOn = {"--content", cl.Get("--content")};
  return o;
}

// Works out a race from its index alone, so Run can start it and later name it without storing
// anything per race. The row is filled only when a prototype is given.
std::vector<std::string> SweepCommand::RaceArguments(const Options& o, int index,
                                                     SweepTable::Row* prototype) {
  const SweepPlan& s = o.plan;
  // The sweep's order: tracks, then race types, vehicles, difficulties and seeds.
  size_t i = static_cast<size_t>(index);
  // Takes the index apart like a number with mixed digits, the seeds changing fastest. With 3
  // seeds and 2 difficulties, index 4 gives seed 4 % 3 = 1 (the second), then 4 / 3 = 1 gives the
  // second difficulty, and the remaining 0 picks the first of the rest.
  const unsigned seed = s.seeds[i % s.seeds.size()];
  i /= s.seeds.size();
  const std::string& difficulty = s.difficulties[i % s.difficulties.size()];
  i /= s.difficulties.size();
  const std::string& vehicle = s.vehicles[i % s.vehicles.size()];
  i /= s.vehicles.size();
  const std::string& type = s.types[i % s.types.size()];
  i /= s.types.size();
  const std::string& track = s.tracks[i % s.tracks.size()];
  std::vector<std::string> args = {"--headless", "--csv",        "--track",      track,
                                   "--type",     type,           "--vehicle",    vehicle,
                                   "--difficulty", difficulty,   "--seed",       std::to_string(seed)};
  if (s.laps >= 1) args.insert(args.end(), {"--laps", std::to_string(s.laps)});
  // 0 opponents is a real request, so only a negative value leaves the track's own field in place.
  if (s.opponents >= 0) args.insert(args.end(), {"--opponents", std::to_string(s.opponents)});
  args.insert(args.end(), o.passOn.begin(), o.passOn.end());
  if (prototype) {
    prototype->track = track;
    prototype->type = type;
    prototype->playerVehicle = vehicle;
    prototype->difficulty = difficulty;
    prototype->seed = seed;
  }
  return args;
}

int SweepCommand::Run(const Options& o) {
  const int total = o.plan.raceCount();
  const int jobs = std::max(1, std::min(o.jobs, total));
  // One slot per race index, so the order in which children end does not show in the file.
  std::vector<std::string> output(static_cast<size_t>(total));
  std::vector<Child> running;
  int next = 0, done = 0, failed = 0;
  const auto started = std::chrono::steady_clock::now();
  // Descriptor 2 is stderr. On a terminal the progress line redraws itself in place; in a log each
  // update gets its own line.
  const bool terminal = isatty(2);
  std::fprintf(stderr, "sweep: %d races, %d at once\n", total, jobs);
  auto progress = [&] {
    if (!o.progress) return;
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Average time per finished race times the races left: 3 of 12 done in 30 s gives 10 s each
    // and "1:30 left". Races running side by side are already reflected in the elapsed time.
    std::string left = done > 0 ? TimeText(elapsed / done * (total - done)) + " left" : "";
    std::fprintf(stderr, "%ssweep: %d/%d races done, %s elapsed%s%s%s", terminal ? "\r" : "", done,
                 total, TimeText(elapsed).c_str(), left.empty() ? "" : ", ", left.c_str(),
                 terminal ? "   " : "\n");
    std::fflush(stderr);
  };
  progress();
  while (done < total) {
    while (static_cast<int>(running.size()) < jobs && next < total) {
      auto child = Spawn(o.program, RaceArguments(o, next, nullptr));
      if (!child) {
        std::fprintf(stderr, "%s%s\n", terminal ? "\n" : "", child.error().c_str());
        // All children are told to stop before any is waited for, so they shut down together; the
        // waiting keeps them from lingering as zombies. Nothing is written in this case.
        for (Child& c : running) kill(c.pid, SIGTERM);
        for (Child& c : running) waitpid(c.pid, nullptr, 0);
        return kExitRaceFailed;
      }
      child.value().index = next++;
      running.push_back(std::move(child.value()));
    }
    // Built anew each round, because children come and go and closed pipes must be left out.
    std::vector<pollfd> fds;
    for (const Child& c : running) {
      if (c.out >= 0) fds.push_back({c.out, POLLIN, 0});
      if (c.err >= 0) fds.push_back({c.err, POLLIN, 0});
    }
    // Waits for output or a closing pipe, at most a second. Both pipes of each child are watched,
    // since a child blocks once a pipe nobody reads is full.
    if (!fds.empty()) poll(fds.data(), fds.size(), 1000);
    for (size_t k = 0; k < running.size();) {
      Child& c = running[k];
      for (const pollfd& p : fds) {
        // A pipe whose writer is gone may report only POLLHUP; reading it then returns the end of
        // output that closes it.
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // Matching by number is sound within a round: a closed descriptor becomes -1, and new
        // children, which could reuse the number, start only at the top of the loop.
        if (p.fd == c.out) Drain(c.out, c.stdoutText);
        else if (p.fd == c.err) Drain(c.err, c.stderrText);
      }
      if (c.out >= 0 || c.err >= 0) {
        ++k;
        continue;
      }
      int status = 0;
      // Both pipes are closed, so the child has ended or is about to; this collects its exit
      // status.
      waitpid(c.pid, &status, 0);
      // A child ended by a signal has no exit code and gets -1, which counts as a failure below.
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      SweepTable::Row prototype;
      RaceArguments(o, c.index, &prototype);
      // A race that ran out of time still has its rows; anything else lost the race.
      if ((code == 0 || code == HeadlessRace::kExitUnfinished) && !c.stdoutText.empty()) {
        // Each child prints its own header line; it is cut here because the joined table gets a
        // single one.
        size_t header = c.stdoutText.find('\n');
        output[static_cast<size_t>(c.index)] =
            header == std::string::npos ? "" : c.stdoutText.substr(header + 1);
      } else {
        ++failed;
        std::fprintf(stderr, "%ssweep: race %d (%s, %s, %s, %s, seed %u) failed: %s\n",
                     terminal ? "\n" : "", c.index + 1, prototype.track.c_str(),
                     prototype.type.c_str(), prototype.playerVehicle.c_str(),
                     prototype.difficulty.c_str(), prototype.seed,
                     LastLine(c.stderrText).c_str());
      }
      ++done;
      progress();
      // The next child moves into place k, so k stays as it is. `c` must not be used after this.
      running.erase(running.begin() + static_cast<long>(k));
    }
  }
  if (terminal && o.progress) std::fputc('\n', stderr);
  std::string csv = SweepTable::Header() + "\n";
  // Failed races left their slot empty and add nothing.
  for (const std::string& rows : output) csv += rows;
  if (Status written = WriteWhole(o.csvPath, csv); !written) {
    std::fprintf(stderr, "apex: %s\n", written.error().c_str());
    return kExitRaceFailed;
  }
  // Reading the joined text back checks what the children printed and gives the picture the same
  // rows as the file, which is already written by now.
  auto rows = SweepTable::Parse(csv);
  if (!rows) {
    std::fprintf(stderr, "apex: %s: %s\n", o.csvPath.c_str(), rows.error().c_str());
    return kExitRaceFailed;
  }
  if (Status drawn = SweepSummary::Write(rows.value(), total, o.picturePath); !drawn) {
    std::fprintf(stderr, "apex: %s\n", drawn.error().c_str());
    return kExitRaceFailed;
  }
  std::fprintf(stderr, "sweep: wrote %s (%zu rows) and %s\n", o.csvPath.c_str(),
               rows.value().size(), o.picturePath.c_str());
  // The table and picture are written even when races failed; the exit code tells that rows are
  // absent.
  return failed > 0 ? kExitRaceFailed : kExitOk;
}

}  // namespace apex
