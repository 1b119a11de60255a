#pragma once
// Shell completion scripts for folinex-export made from its option table (ToolCommandLine.h) at
// build time: every long and short option, and for an option's value the files or folders it
// names. Pure.
#include "ToolCommandLine.h"

#include <string>
#include <vector>

// A bash script defining the completion of folinex-export (for bash-completion's folder).
std::string BashCompletion(const std::vector<ToolOption>& options);
// A zsh completion function (#compdef folinex-export) for a folder of $fpath.
std::string ZshCompletion(const std::vector<ToolOption>& options);
