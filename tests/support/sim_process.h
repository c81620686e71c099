// Running belvo3-sim as a person would: a process with a script, read back
// through its trace, its exit status and what it printed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/trace_reader.h"

namespace belvo::testing {

struct SimResult {
  int exit_status = -1;  // -1: did not exit normally
  std::vector<TraceEvent> trace;
  std::string error_output;
};

class SimProcess {
 public:
  // Starts belvo3-sim with `arguments` (plus --trace into `dir`) and, when
  // `script` is not empty, a script file with that text. The runtime
  // directory (mutexes, temporary files) is `runtime_dir`; "" leaves
  // XDG_RUNTIME_DIR unset. A `launcher` (a command and its arguments, found
  // on PATH) runs belvo3-sim, for instance in namespaces of its own, and
  // must exec it in its own place.
  SimProcess(const ScratchDir& dir, const std::string& runtime_dir, std::vector<std::string> arguments,
             const std::string& script = "", const std::string& name = "sim",
             const std::vector<std::string>& launcher = {});
  ~SimProcess();

  // The trace so far (the process may still run).
  std::vector<TraceEvent> TraceSoFar() const;
  // Waits for the end of the process.
  SimResult Wait();
  void Kill();
  void Signal(int signal);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string trace_path_;
  std::string error_path_;
};

// Runs belvo3-sim to its end in a fresh scratch directory of its own.
SimResult RunSim(std::vector<std::string> arguments, const std::string& script = "");

}  // namespace belvo::testing
