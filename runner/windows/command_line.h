#pragma once
// The process's command line as the application receives it: UTF-8 texts.

#include <string>
#include <vector>

// The command-line arguments after the program name, in UTF-8. An argument that is not valid
// UTF-16 (an unpaired surrogate) becomes an empty text in its place; a command line that cannot
// be split gives no arguments.
std::vector<std::string> CommandLineArgumentsUtf8();

// One wide text in UTF-8, without its terminating NUL; empty for no text and for text that is not
// valid UTF-16.
std::string WideToUtf8(const wchar_t* wide);
