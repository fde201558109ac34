// Internal to the run-time services: what the files and the settings store
// share when they replace a file whole. The point just before a file is
// replaced by a rename, where the test seam of platform/utility.h runs, and
// the name of the file that a replacement must write.
#pragma once

#include <string>
#include <string_view>

namespace rtsvc {

void BeforeFileReplace(std::string_view target);

// The file a name leads to through symbolic links (a link's relative target
// counts from the link's folder), which need not exist. A name that is no
// link is given back as it is. False when the links loop or run too deep,
// or a link cannot be read.
bool FollowLinks(std::string_view name, std::string& file);

}  // namespace rtsvc
