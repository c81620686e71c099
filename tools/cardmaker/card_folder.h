// A card folder: the files it may hold, their checks, and the resource
// folder of the card it makes (what the folder lacks comes from the default
// card's res/).
#pragma once

#include <filesystem>
#include <string>

#include "cardmaker/problems.h"

namespace cardmaker {

// Every check of every file the folder holds, before anything is made.
Findings CheckCardFolder(const std::filesystem::path& card);

// Writes the card's resource folder into `out` (which must not exist yet):
// the default card's files, replaced by those of the card, the photo fitted
// to the mask and the tune under the card's resource name. False, with
// `error`, when a file cannot be read or written.
bool WriteCardResources(const std::filesystem::path& card, const std::filesystem::path& defaults,
                        const std::filesystem::path& out, std::string& error);

}  // namespace cardmaker
