#pragma once
// The system's text for an errno value.
#include <string>

namespace sbf {

// Empty for 0. Thread-safe, unlike strerror: exports write from several threads.
std::string errnoText(int error);

} // namespace sbf
