// SHA-256 against the published test vectors, and in pieces of every size
// across a block boundary as a file read in chunks feeds it.
#include "headless/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace quentra {
namespace {

TEST(Sha256, PublishedVectors) {
  struct Row {
    std::string Message;
    const char* Digest;
  } rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: padding takes a block of its own
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) EXPECT_EQ(Sha256Hex(row.Message), row.Digest) << row.Message.substr(0, 20);
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7);
  const std::string whole = Sha256Hex(message);
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    Sha256 sha;
    for (std::size_t at = 0; at < message.size(); at += piece)
      sha.Update(message.data() + at, std::min(piece, message.size() - at));
    EXPECT_EQ(sha.HexDigest(), whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace quentra
