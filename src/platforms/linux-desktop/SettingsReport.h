#pragma once
#include <ostream>
#include <string>

namespace vantolux {

class SettingsNode;

// Every setting of the tree with its current value, one "Path = value" line
// each in path order, under a line naming the saver and where its settings
// are stored.
void printSettings(std::ostream& out, const SettingsNode& root, const std::string& title,
                   const std::string& storedIn);

} // namespace vantolux
