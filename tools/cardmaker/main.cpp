// cardmaker: the checks and the resources of a card of one's own.
//
//   cardmaker check CARD           checks every file of the folder CARD
//   cardmaker resources CARD DEFAULTS OUT
//                                  checks, then writes the card's resource
//                                  folder OUT from DEFAULTS (res/) and CARD
//
// Each problem or warning is one line on standard error that names the file
// (and the line or block). Exit status: 0 with at most warnings, 2 when a
// problem stops the card, 1 when a file cannot be written.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cardmaker/card_folder.h"

namespace {

int Usage() {
  std::cerr << "usage: cardmaker check CARD\n"
               "       cardmaker resources CARD DEFAULTS OUT\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool check = args.size() == 2 && args[0] == "check";
  const bool resources = args.size() == 4 && args[0] == "resources";
  if (!check && !resources) return Usage();

  const std::filesystem::path card(args[1]);
  cardmaker::Findings findings = cardmaker::CheckCardFolder(card);
  for (const cardmaker::Finding& finding : findings.All()) std::cerr << cardmaker::FormatFinding(finding) << '\n';
  if (findings.HasProblems()) return 2;
  if (check) return 0;

  std::string error;
  if (!cardmaker::WriteCardResources(card, args[2], args[3], error)) {
    std::cerr << "cardmaker: " << error << '\n';
    return 1;
  }
  return 0;
}
