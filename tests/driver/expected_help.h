/*
 * Holds the help screen text the tests expect, split into its usage lines and its option table so
 * a test can compare either part. In the table each description starts in one column and moves to
 * a line of its own when the option name is too long, and long descriptions wrap onto further
 * lines in that column.
 */
#pragma once

#include <string>

namespace pkigen::driver::expected {

// The usage lines of the help screen and its option rows, as the tool prints them.
inline const std::string usageLines =
    "Usage: pkigen --server-out-dir FILEPATH --clients-out-dir FILEPATH\n"
    "              [--ca-out-dir FILEPATH] (-k|--configuration-key KEY)\n"
    "              (-c|--configuration-file FILEPATH)\n";

// Starts with a blank line, which parts it from the usage lines when the two are joined.
inline const std::string optionList =
    "\n"
    "Available options:\n"
    "  --server-out-dir FILEPATH\n"
    "                           Output directory for Server certificate & private key\n"
    "  --clients-out-dir FILEPATH\n"
    "                           Output directory for Client certificate(s) & private\n"
    "                           key\n"
    "  --ca-out-dir FILEPATH    Optional, output directory for the CA certificate &\n"
    "                           private key\n"
    "  -k,--configuration-key KEY\n"
    "                           Configuration key within the config file (e.g. 'dev'\n"
    "                           or 'test')\n"
    "  -c,--configuration-file FILEPATH\n"
    "                           Configuration file describing the PKI\n"
    "  -h,--help                Show this help text\n";

}  // namespace pkigen::driver::expected
