// A process that has made no reference and followed none when it starts: it answers the
// requests of probe/file_reference_requests.h, one line each, from standard input to its end.
// Given "threads-at-exit" and paths, it is instead a host whose four threads make and follow
// records of those paths while its main function returns.
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin/probe/file_reference_requests.h"

namespace {

[[noreturn]] void MakeAndFollow(std::vector<std::string> paths, size_t first) {
  char path[4097];
  for (size_t i = first;; ++i) {
    const std::string &item = paths[i % paths.size()];
    FSRef ref{};
    FSSpec spec{};
    FSPathMakeRef(item.c_str(), &ref, nullptr);
    FSRefMakePath(&ref, path, sizeof path);
    FSPathMakeFSSpec(item.c_str(), &spec);
    FSSpecMakePath(&spec, path, sizeof path);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2 && std::strcmp(argv[1], "threads-at-exit") == 0) {
    const std::vector<std::string> paths(argv + 2, argv + argc);
    for (size_t t = 0; t < 4; ++t) {
      std::thread(MakeAndFollow, paths, t).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
  }
  std::string request;
  while (std::getline(std::cin, request)) {
    std::cout << probe::Answer(request) << '\n' << std::flush;
  }
  return 0;
}
