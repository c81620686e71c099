// The user's private places: where temporary files and named mutexes live.
//
// $XDG_RUNTIME_DIR when it is a real directory of ours that nobody else can
// write to; otherwise a directory "belvo-<uid>" of mode 0700 under $TMPDIR
// (or /tmp), created if missing and refused if it is a link, belongs to
// someone else or is open to others.
//
// Every path taken from the environment is used in one spelling: "/a/rt",
// "/a/rt/", "/a//rt" and "/a/./rt" name one directory, so they give one
// session, one private directory and one set of mutexes.
#pragma once

#include <optional>
#include <string>

namespace belvo::kernel {

// The directory without a trailing slash, or nothing when no safe place exists.
std::optional<std::string> PrivateDirectory();

// What tells one session from another: the runtime directory's name, else
// the temporary directory's ($TMPDIR or /tmp), in one spelling, whatever
// state the directory is in (read-only, gone).
std::string SessionName();

}  // namespace belvo::kernel
