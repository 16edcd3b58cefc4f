#pragma once
// The host's command line as the application receives it.

#include <string>
#include <vector>

// The arguments after the program name, each as UTF-8; an argument that is not valid UTF-8
// becomes an empty text in its place.
std::vector<std::string> CommandLineArgumentsUtf8(int argc, const char* const* argv);

// True when text is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text);
