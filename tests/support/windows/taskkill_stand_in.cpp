// Stands in for taskkill under wine, whose taskkill has no /T: "taskkill /F /T /PID <id>" ends the
// process and everything it started. Built as taskkill.exe next to the tests, where the program
// search finds it before the system folder.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 || _wcsicmp(argv[1], L"/F") != 0 || _wcsicmp(argv[2], L"/T") != 0 ||
      _wcsicmp(argv[3], L"/PID") != 0) {
    std::fputs("usage: taskkill /F /T /PID <id>\n", stderr);
    return 1;
  }
  DWORD root = std::wcstoul(argv[4], nullptr, 10);
  std::multimap<DWORD, DWORD> children;  // parent -> child
  bool found = false;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == root) found = true;
    if (entry.th32ProcessID != entry.th32ParentProcessID) children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
  }
  ::CloseHandle(snapshot);
  if (!found) return 128;
  std::vector<DWORD> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [begin, end] = children.equal_range(tree[i]);
    for (auto it = begin; it != end; ++it) tree.push_back(it->second);
  }
  for (DWORD pid : tree) {
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (process) {
      ::TerminateProcess(process, 1);
      ::CloseHandle(process);
    }
  }
  return 0;
}
