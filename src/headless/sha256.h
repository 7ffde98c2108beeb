#pragma once
// SHA-256 (FIPS 180-4) of a file's bytes: what tells two runs' data files
// apart when their results are added up.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quentra {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  // The digest as 64 lower-case hexadecimal digits; the object is spent.
  std::string HexDigest();

 private:
  void Block(const unsigned char* block);

  std::array<std::uint32_t, 8> h_;
  unsigned char buffer_[64];
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace quentra
