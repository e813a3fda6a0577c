#pragma once

#include <string>

#include "configuration/tls_configuration.h"

namespace pkigen::configuration {

// Reads the whole YAML file at path, selects the configuration named key (bytes as passed on the
// command line, decoded in the locale's character set) and decodes its "tls" mapping. Every
// failure is raised as a credentials::UserError carrying the final message, before anything
// else of the run happens.
TLSConfiguration decodeConfigFile(const std::string& key, const std::string& path);

}  // namespace pkigen::configuration
