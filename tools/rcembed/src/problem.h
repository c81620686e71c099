// A build-stopping problem, printed as "rcembed: WHERE: WHAT".
#pragma once

#include <string>

namespace rcembed {

struct Problem {
  std::string where;  // "res/Belvo3.rc:7" or "res/image1.bmp (IMAGE1)"
  std::string what;
};

inline std::string format_problem(const Problem& problem) { return "rcembed: " + problem.where + ": " + problem.what; }

}  // namespace rcembed
