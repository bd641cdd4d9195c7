// Shared by the content fuzz targets: the program's types and bundled content set up once, and
// a scratch user content folder the input is written into.
#pragma once

#include <string>

namespace apex::fuzz {

/// Registers every type, points the roots at the bundled content and a scratch user folder,
/// reads the settings and installs the scene loader. Safe to call more than once.
void SetUpContent();
/// Writes `bytes` to the content-relative file in the scratch user folder.
void WriteUserFile(const std::string& relative, const std::string& bytes);

}  // namespace apex::fuzz
