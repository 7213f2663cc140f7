/*
 * Checks the length and alphabet of generated ids, base64 in both directions, and a known SHA-256
 * value.
 */
#include "core/ids.h"

#include <gtest/gtest.h>


namespace {

TEST(Ids, FormsAndEncodings) {
  auto id = core::new_album_id();
  EXPECT_TRUE(core::is_hex(id, 16));
  EXPECT_NE(id, core::new_album_id());
  EXPECT_TRUE(core::is_hex(core::new_spread_key(), 12));
  EXPECT_TRUE(core::is_hex(core::new_computer_id(), 32));
  // This text is exactly 16 characters long, so it is the alphabet test that refuses it, not the
  // length test.
  EXPECT_FALSE(core::is_hex("../../etc/passwd", 16));
  EXPECT_FALSE(core::is_hex("0123456789abcdeg", 16));

  // Lengths 0 to 4 cover every remainder of three, and so each form of padding.
  for (std::string s : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"), std::string("foob"),
                        std::string("\x00\xff\x10", 3)}) {
    auto back = core::base64_decode(core::base64_encode(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(core::base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_FALSE(core::base64_decode("Zm9=YmFy").has_value());
  EXPECT_EQ(core::hex(core::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
