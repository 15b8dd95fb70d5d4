// Files held in memory, behind the system's file calls of sysfile.h, so
// that the real text-file layer and the installer run without a disk.
#pragma once

#include <map>
#include <string>

namespace memory_files {

// The current directory: each name with its bytes.
std::map<std::string, std::string>& directory();
// Handles that are open now.
int open_handles();
// An empty directory with no handle open.
void clear();

}  // namespace memory_files
