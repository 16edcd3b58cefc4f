#include "command_line.h"

#include <windows.h>
// After windows.h, whose types it needs.
#include <shellapi.h>

std::vector<std::string> CommandLineArgumentsUtf8() {
    std::vector<std::string> arguments;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(WideToUtf8(argv[i]));
    LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t* wide) {
    if (!wide) return {};
    // -1: the whole text with its NUL, so the length counts the NUL too.
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length == 0) return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), length, nullptr,
                            nullptr) == 0) {
        return {};
    }
    utf8.resize(static_cast<size_t>(length) - 1);
    return utf8;
}
