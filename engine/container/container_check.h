// A full consistency check of an open container, for tools and tests: the header page, every
// page that something refers to (checksums, kinds, decryption), and agreement between the space
// maps, the directory and the file maps (no page used twice, no used page marked free, no page
// marked used that nothing refers to, GAM and SGAM bits that match the PFS bits).
#pragma once

#include <string>
#include <vector>

#include "engine/container/single_file_system.h"

namespace ll {

// Every problem found, one text each; empty when the container is sound.
std::vector<std::string> CheckContainer(TTarnSingleFileSystem& container);

}  // namespace ll
