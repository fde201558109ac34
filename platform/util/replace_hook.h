// Internal to the run-time services: the point just before a file is
// replaced by a rename, where the test seam of platform/utility.h runs.
#pragma once

#include <string_view>

namespace rtsvc {

void BeforeFileReplace(std::string_view target);

}  // namespace rtsvc
