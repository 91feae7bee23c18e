// One download's text work on the image list: make Text of it twice, count its lines, draw a line
// number and pick that line; against a plain std::string split of the same list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/runtime/text.h"
#include "util/util.h"

namespace {

// An image list of 873 lines of about 76 bytes, of the same form as the program's.
rt::Bytes MakeList() {
  std::string list;
  for (int i = 1; i <= 873; ++i) {
    const int picture = 1000 + (i % 530) * 1543;
    char line[128];
    std::snprintf(line, sizeof line,
                  "https://img.tamsel.test/00/%02d/%02d/fuqia_%d_s.jpg?imageView2/0/format/png",
                  picture / 10000 % 100, picture / 100 % 100, picture);
    if (i > 1) list += "\r\n";
    list += line;
  }
  return rt::ToBytes(list);
}

const rt::Bytes kList = MakeList();

void BM_DownloadTextWork(benchmark::State& state) {
  for (auto _ : state) {
    const rt::Text listA = rt::ToText(kList);
    const rt::Text listB = rt::ToText(kList);
    const std::int32_t n = util::CountLines(listB);
    const std::int32_t line = rt::ToInt(util::RandomText(1, n));
    rt::Text address = util::NthLine(listA, line);
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_DownloadTextWork);

std::vector<std::string> PlainSplit(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t p; (p = s.find("\r\n", start)) != std::string::npos; start = p + 2)
    out.push_back(s.substr(start, p - start));
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

void BM_PlainStringSplit(benchmark::State& state) {
  for (auto _ : state) {
    const std::string listA(kList.begin(), kList.end());
    const std::string listB(kList.begin(), kList.end());
    const auto n = PlainSplit(listB).size();
    const auto line =
        static_cast<std::size_t>(util::RandomInRange(1, static_cast<std::int32_t>(n)));
    std::string address = PlainSplit(listA)[line - 1];
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_PlainStringSplit);

}  // namespace

BENCHMARK_MAIN();
