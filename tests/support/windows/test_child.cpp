// A child program for the Windows process tests:
//   echo            copies standard input to standard output
//   args A...       prints its arguments as a JSON array
//   env NAME...     prints the values of variables as a JSON array (null when unset)
//   tree            starts "sleep" as a child of its own, prints that child's id, then waits
//   sleep           waits until it is ended
#include <windows.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

std::string utf8(const wchar_t* text) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int echo() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE), out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[4096];
  DWORD n = 0, written = 0;
  while (::ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    if (!::WriteFile(out, buffer, n, &written, nullptr)) return 1;
  }
  return 0;
}

int tree(const wchar_t* self) {
  std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 2;
  print(std::to_string(info.dwProcessId) + "\n");
  ::WaitForSingleObject(info.hProcess, INFINITE);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 64;
  std::wstring mode = argv[1];
  if (mode == L"echo") return echo();
  if (mode == L"args" || mode == L"env") {
    auto values = nlohmann::json::array();
    for (int i = 2; i < argc; ++i) {
      if (mode == L"args") {
        values.push_back(utf8(argv[i]));
        continue;
      }
      static wchar_t value[32768];
      value[0] = L'\0';
      DWORD n = ::GetEnvironmentVariableW(argv[i], value, 32768);
      if (n == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        values.push_back(nullptr);
      } else {
        values.push_back(utf8(value));
      }
    }
    print(values.dump());
    return 0;
  }
  if (mode == L"tree") {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return tree(self);
  }
  if (mode == L"sleep") {
    ::Sleep(INFINITE);
    return 0;
  }
  return 64;
}
