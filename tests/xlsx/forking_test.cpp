// Workbooks in processes that fork while other threads read workbooks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "tests/harness/zip_writer.h"
#include "tests/xlsx/workbook_fixture.h"
#include "xlsx/XlsxCache.h"

namespace tarnwick::test {
namespace {

using Book = Handle<void, xlsxAccessDestroy>;
using Clock = std::chrono::steady_clock;

// Threads that read the workbooks of some files in turn, until they are destroyed.
class BusyReaders {
 public:
  BusyReaders(const std::vector<std::string>& files, int count) {
    for (int k = 0; k < count; ++k) {
      threads_.emplace_back([&files, k](const std::stop_token& stop) {
        for (std::size_t next = k; !stop.stop_requested(); ++next) {
          read_once(files[next % files.size()]);
        }
      });
    }
  }

  static double read_once(const std::string& file) {
    const Book book(xlsxAccessCreate(file.c_str(), 0));
    return xlsxAccessGetDouble(book.get(), "One!A1");
  }

 private:
  std::vector<std::jthread> threads_;
};

enum class Outcome { kRead, kFailed, kHung };

// How the child ended, or that it was still running at the deadline, when it is killed.
Outcome wait_for(pid_t child, Clock::time_point deadline) {
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ended == child) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::kRead : Outcome::kFailed;
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return Outcome::kHung;
}

// Each child reads a workbook once and exits. One that waits for ever for the cache, which a thread
// of the parent held at the fork, is killed at the deadline. The parent's threads read more files
// than the cache keeps, so that each of them is loaded afresh and kept again in turn. They are
// large and differ only near their ends, which takes the cache long to tell apart.
TEST_F(WorkbookFixture, AChildForkedWhileThreadsReadWorkbooksReadsToo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "The address sanitizer's allocator may be held by another thread at a fork.";
#endif
  constexpr int kChildren = 200;
  constexpr int kReaders = 4;
  constexpr double kValue = 111;
  ZipEntries entries = {
      {"xl/workbook.xml", "<workbook><sheets><sheet name='One'/></sheets></workbook>"},
      {"xl/media/image.bin", std::string(std::size_t{4} << 20, 'p')},
      {"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData><row r='1'><c r='A1'><v>111</v></c></row></sheetData></worksheet>"}};
  std::vector<std::string> files;
  for (std::size_t k = 0; k <= xlsx::kMaxSharedWorkbooks; ++k) {
    entries["zz.txt"] = std::to_string(k);
    files.push_back(write_zip(directory.path_of(std::to_string(k) + ".xlsx"), entries));
  }
  ASSERT_EQ(BusyReaders::read_once(files.front()), kValue);

  std::vector<pid_t> children;
  {
    const BusyReaders readers(files, kReaders);
    for (int k = 0; k < kChildren; ++k) {
      const pid_t child = fork();
      if (child == 0) _exit(BusyReaders::read_once(files[k % files.size()]) == kValue ? 0 : 1);
      if (child > 0) children.push_back(child);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  std::map<Outcome, int> outcomes;
  for (const pid_t child : children) ++outcomes[wait_for(child, deadline)];
  EXPECT_EQ(outcomes[Outcome::kRead], kChildren);
  EXPECT_EQ(outcomes[Outcome::kHung], 0);
}

}  // namespace
}  // namespace tarnwick::test
