// Writes the C++ source that defines belvo_module_resources (declared in
// platform/kernel32/module_resources.h) for a list of resource items.
#pragma once

#include <span>
#include <string>

#include "rcembed/src/resource_item.h"

namespace rcembed {

// `rc_label` names the rc file in the generated header comment. The text
// depends on nothing else, so an unchanged rc gives an unchanged source.
std::string write_resource_source(std::span<const ResourceItem> items, const std::string& rc_label);

}  // namespace rcembed
