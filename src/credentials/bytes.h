#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pkigen::credentials {

// Raw octets: DER values, digests, signatures, file contents.
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace pkigen::credentials
