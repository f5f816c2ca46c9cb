#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sanitized.h"
#include "targets/name_list.h"

namespace {

// The address space this process maps now, in bytes.
rlim_t MappedNow() {
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Names added under a limit on address space a few MiB above what the
// process maps: 30,000 with 4 MiB to spare, where the 8 MiB block the names'
// nodes usually come in cannot be had (they go on in blocks just large
// enough); 100,000 with 7 MiB, where the index cannot double past 131,072
// slots either (it fills further instead); 100,000 with 8.5 MiB, where the
// 8 MiB block fits and leaves too little for the index (the block's end not
// used yet is given back). Every name is found after. Without those the
// process ends short of memory.
TEST(NameListDeathTest, ShortOfAddressSpaceTheNamesGoOn) {
#ifdef ZEMRAK_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  if (MappedNow() == 0) GTEST_SKIP() << "/proc/self/statm cannot be read";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int names;
    rlim_t spareKiB;
  } cases[] = {{30000, 4 << 10}, {100000, 7 << 10}, {100000, 8704}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.names) + " names");
    EXPECT_EXIT(
        {
          struct rlimit limit;
          limit.rlim_cur = limit.rlim_max = MappedNow() + (c.spareKiB << 10);
          if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
          NameList list;
          for (int i = 0; i < c.names; ++i) ListAdd(list, ("name_" + std::to_string(i)).c_str());
          for (int i = 0; i < c.names; ++i) {
            if (ListContains(list, ("name_" + std::to_string(i)).c_str()) != 1) std::_Exit(2);
          }
          std::_Exit(ListContains(list, "name_x") == 0 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
