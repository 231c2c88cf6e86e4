/*
 * Checks the Windows side of folder lookup, path text conversion and port probing. The folder
 * tests set or unset environment variables and compare what the lookups return. The port test
 * holds a real loopback listener and probes its port before and after closing it.
 */
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/ports.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

TEST(WindowsFolders, KnownFoldersFollowTheirVariables) {
  test::TempDir dir;
  std::string profile = path_text(dir / "profile"), roaming = path_text(dir / "roaming"),
              local = path_text(dir / "local");
  {
    test::ScopedEnv a("USERPROFILE", profile), b("APPDATA", roaming), c("LOCALAPPDATA", local);
    EXPECT_EQ(path_text(*home_dir()), profile);
    EXPECT_EQ(path_text(*roaming_app_data_dir()), roaming);
    EXPECT_EQ(path_text(*local_app_data_dir()), local);
  }
  // Unset, the system's known folders answer.
  test::ScopedEnv a("USERPROFILE", std::nullopt), b("APPDATA", std::nullopt), c("LOCALAPPDATA", std::nullopt);
  for (auto folder : {home_dir(), roaming_app_data_dir(), local_app_data_dir()}) {
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute()) << path_text(*folder);
  }
}

TEST(WindowsFolders, TemporaryFolderFollowsTmp) {
  test::TempDir dir;
  test::ScopedEnv tmp("TMP", path_text(dir.path()));
  auto folder = temp_dir();
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(path_text(*folder), path_text(dir.path()));
}

TEST(WindowsFolders, PathTextAndPathLists) {
  // The literal is split after \xD800 because a following b would be read as one more hex digit.
  // The lone surrogate has no UTF-8 form and comes out as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(path_text(std::filesystem::path(L"C:\\a\xD800" L"b")), "C:\\a\xEF\xBF\xBD" "b");  // unpaired surrogate
  EXPECT_EQ(path_text(path_from_text("C:\\Gr\xC3\xBC\xC3\x9F" "e")), "C:\\Gr\xC3\xBC\xC3\x9F" "e");
  // Quotes shield the semicolon inside them and are dropped from the result; the empty pieces
  // vanish.
  EXPECT_EQ(split_path_list("C:\\a;;\"C:\\b;c\";"), (std::vector<std::string>{"C:\\a", "C:\\b;c"}));
  EXPECT_EQ(path_list_separator(), ';');
}

TEST(WindowsPorts, ProbeFailsWhileAListenerHoldsThePort) {
  WSADATA data;
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port stays zero, so bind lets the system choose a free one; getsockname then writes it
  // back into this same struct.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  int size = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
  std::uint16_t port = ::ntohs(addr.sin_port);
  EXPECT_FALSE(can_bind_tcp("127.0.0.1", port));
  ::closesocket(listener);
  // The same port must be free again once the listener is closed, which shows that the listener
  // caused the refusal above.
  EXPECT_TRUE(can_bind_tcp("127.0.0.1", port));
  EXPECT_FALSE(can_bind_tcp("not an address", port));
  ::WSACleanup();
}

}  // namespace
}  // namespace md::platform
