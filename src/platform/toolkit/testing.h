// Test seam of the toolkit front.
#pragma once

#include <string>

namespace toolkit
{
// Loads the module from path instead of the player's run path; only before
// it is loaded.
void SetToolkitModuleFileForTest(std::string path);
} // namespace toolkit
