#pragma once

#include <string>

// Where the baked art (pictures and interface PNGs) lives: next to the
// program in "content/", unless set explicitly (tests point it at the build
// tree).
namespace ContentPaths {
const std::string& Directory();
void SetDirectory(std::string directory);
// Directory() + "/" + relative
std::string Resolve(const std::string& relative);
}
