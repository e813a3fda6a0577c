#pragma once

#include <string>
#include <vector>

#include "configuration/tls_configuration.h"
#include "driver/command_line.h"

namespace pkigen::driver {

// The path of a credential's files without extension: the directory joined with the base
// name by "/", except after an empty directory or one that already ends with "/".
std::string outputBasePath(const std::string& directory, const std::string& baseName);

// The host name every leaf is validated for: the server's first altDNS entry, as written.
std::string validationHostName(const configuration::ServerConfiguration& server);

// The run after the command line: load the configuration, make the CA, then make, validate and
// write every leaf, strictly in that order. Raises the first failure.
void run(const Command& command);

// The whole life of the process: parse, run, report the first failure. Returns the exit status.
int runMain(const std::vector<std::string>& args, const std::string& invokedAs);

}  // namespace pkigen::driver
