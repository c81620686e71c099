// The user's private directory: where temporary files and named mutexes live.
//
// $XDG_RUNTIME_DIR when it is a real directory of ours that nobody else can
// write to; otherwise a directory "belvo-<uid>" of mode 0700 under $TMPDIR
// (or /tmp), created if missing and refused if it is a link, belongs to
// someone else or is open to others.
#pragma once

#include <optional>
#include <string>

namespace belvo::kernel {

// The directory without a trailing slash, or nothing when no safe place exists.
std::optional<std::string> PrivateDirectory();

}  // namespace belvo::kernel
