// Fuzz target: the input is a command line, arguments separated by NUL bytes. Whatever it holds,
// reading it gives values or one error line, never a crash, and no error spans two lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_content.h"
#include "fuzz_target.h"
#include "main/headless_race.h"
#include "platform/app/command_line.h"

namespace {

void MustBeOneLine(const apex::Status& s) {
  if (!s && s.error().find_first_of("\r\n") != std::string::npos) {
    std::fprintf(stderr, "fuzz: error over two lines: %s\n", s.error().c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  apex::fuzz::SetUpContent();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  apex::fuzz::SetUpContent();
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  if (!arg.empty()) args.push_back(arg);

  apex::CommandLine cl;
  cl.AddFlag("--headless", "");
  cl.AddOption("--seconds", "S", "");
  cl.AddOption("--content", "DIR", "");
  cl.AddOption("--save", "FILE", "");
  apex::HeadlessRace::AddOptions(cl);
  apex::Status parsed = cl.Parse(args);
  MustBeOneLine(parsed);
  if (!parsed) return 0;
  auto seconds = cl.GetFloat("--seconds", 10, 0, 3600);
  MustBeOneLine(seconds ? apex::Status{} : apex::Status{apex::Error{seconds.error()}});
  if (seconds && !(seconds.value() >= 0 && seconds.value() <= 3600)) std::abort();
  auto options = apex::HeadlessRace::ReadOptions(cl);
  MustBeOneLine(options ? apex::Status{} : apex::Status{apex::Error{options.error()}});
  if (options && options.value().seed > 4294967295ULL) std::abort();
  return 0;
}
