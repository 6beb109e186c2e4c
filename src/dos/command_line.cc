/*
 * Splits the program's arguments into parameters, then serves them by index.
 */
#include "dos/command_line.h"

namespace {
// Without the cast, bytes from 0x80 up would count as separators where char is signed.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

std::vector<std::string> Parameters(int argc, const char* const* argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) {
    // The blank that joins two arguments ends a parameter.
    bool in_parameter = false;
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (IsSeparator(*p)) {
        in_parameter = false;
        continue;
      }
      // Added only at its first character, so an empty or all-blank argument yields no parameter.
      if (!in_parameter) parameters.emplace_back();
      in_parameter = true;
      parameters.back().push_back(*p);
    }
  }
  return parameters;
}

Text ParameterAt(const std::vector<std::string>& parameters, std::size_t index) {
  return index < parameters.size() ? Text(std::string_view(parameters[index])) : Text();
}
