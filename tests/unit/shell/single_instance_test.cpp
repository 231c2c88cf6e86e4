/*
 * Checks the hand-over between launches that share an identifier: the first acquire becomes the
 * primary, and later ones pass it their arguments and working folder until it is released. Each
 * test makes its identifier from a fresh UUID, so tests cannot meet each other or a running
 * application. The handlers are treated as running concurrently with the test, so what they record
 * is kept behind a mutex or in atomics and is waited for.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/random.h"
#include "shell/single_instance.h"
#include "support/test_support.h"

namespace md::shell {
namespace {

TEST(SingleInstance, ASecondLaunchIsHandedToTheFirst) {
  std::string id = "test.instance." + platform::uuid_v4();
  std::mutex m;
  std::vector<SecondLaunch> received;
  SingleInstance::Outcome first_outcome, second_outcome;
  std::string problem;
  auto first = SingleInstance::acquire(
      id, {{"/bin/first"}, "/"},
      [&](SecondLaunch l) {
        std::lock_guard lock(m);
        received.push_back(std::move(l));
      },
      &first_outcome, &problem);
  ASSERT_EQ(first_outcome, SingleInstance::Outcome::primary) << problem;

  // The space in an argument and in the folder, and the "?" in the link, must arrive unchanged.
  // This launch's own handler must not run, since it never becomes the running instance and gets
  // no guard.
  auto second = SingleInstance::acquire(id, {{"/bin/second", "marrowdesk://x?y", "a b"}, "/work dir"},
                                        [](SecondLaunch) { FAIL() << "not the running instance"; },
                                        &second_outcome, &problem);
  EXPECT_EQ(second_outcome, SingleInstance::Outcome::handed_over) << problem;
  EXPECT_EQ(second, nullptr);
  // The second launch's outcome does not say that the first one's handler has already run, so the
  // test waits for the record.
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(m);
    return received.size() == 1;
  }));
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/bin/second", "marrowdesk://x?y", "a b"}));
  EXPECT_EQ(received[0].cwd, "/work dir");
}

TEST(SingleInstance, MalformedHandOversAreIgnored) {
  std::string id = "test.instance." + platform::uuid_v4();
  std::atomic<int> calls{0};
  SingleInstance::Outcome outcome;
  std::string problem;
  auto guard = SingleInstance::acquire(id, {{"/bin/first"}, "/"}, [&](SecondLaunch) { ++calls; }, &outcome, &problem);
  ASSERT_EQ(outcome, SingleInstance::Outcome::primary);
  // In turn: text that is not JSON, args that is no list, a list holding a number, and an array in
  // place of the object.
  for (const char* message : {"not json", R"({"args":"x","cwd":"/"})", R"({"args":[1],"cwd":"/"})", R"([])"}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string name = single_instance_channel_name(id);
    // The name lives in Linux's abstract namespace: the first byte of sun_path stays zero and the
    // name follows it. Such a name has no terminator, so the length given to connect must end
    // exactly with its last byte; a larger one would make the trailing zeros part of the name and
    // address another socket.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr),
                        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    ASSERT_EQ(::write(fd, message, std::strlen(message)), static_cast<ssize_t>(std::strlen(message)));
    ::shutdown(fd, SHUT_WR);
    char answer[8];
    EXPECT_EQ(::read(fd, answer, sizeof answer), 0) << message;  // closed without an acknowledgement
    ::close(fd);
  }
  // Each read above has seen the other side end its connection, so a handler called before that
  // point would already be counted.
  EXPECT_EQ(calls.load(), 0);
}

// After a release the name is free: the next process becomes the running instance and later
// launches are handed to it, not to the released one.
TEST(SingleInstance, AReleasedGuardLetsTheNextLaunchBecomeTheRunningInstance) {
  std::string id = "test.instance." + platform::uuid_v4();
  // One counter for each primary, to tell which of them a later launch reaches.
  std::atomic<int> to_old{0}, to_new{0};
  SingleInstance::Outcome outcome;
  std::string problem;
  auto old_guard = SingleInstance::acquire(id, {{"/bin/old"}, "/"}, [&](SecondLaunch) { ++to_old; }, &outcome, &problem);
  ASSERT_EQ(outcome, SingleInstance::Outcome::primary) << problem;
  // The guard object itself lives on to the end of the test, so it is this call, and not the
  // destructor, that frees the name.
  old_guard->release();
  auto new_guard = SingleInstance::acquire(id, {{"/bin/new"}, "/"}, [&](SecondLaunch) { ++to_new; }, &outcome, &problem);
  ASSERT_EQ(outcome, SingleInstance::Outcome::primary) << problem;
  auto later = SingleInstance::acquire(id, {{"/bin/later"}, "/"}, [](SecondLaunch) {}, &outcome, &problem);
  EXPECT_EQ(outcome, SingleInstance::Outcome::handed_over) << problem;
  // Waiting for the new instance's count first gives a wrongly routed launch time to show up in
  // to_old.
  ASSERT_TRUE(test::wait_until([&] { return to_new.load() == 1; }));
  EXPECT_EQ(to_old.load(), 0);
}

}  // namespace
}  // namespace md::shell
