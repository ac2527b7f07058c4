#include "Platform/Contacts/VCard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace tessary::platform {
namespace {

TEST(VCard, ReadsNamesOrganisationTitleAndPhones) {
  const auto cards = parseVCards(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nFN:Ann Smith\r\nORG:Acme\\, Inc.;Research\r\n"
      "TITLE:Head of\r\n  Research\r\nitem1.TEL;TYPE=CELL:+1 555 0100\r\nTEL:+1 555 0199\r\nEND:VCARD\r\n"
      "begin:vcard\nn:;Bo\\;b;;;\nend:vcard\n"
      "NOTE:outside a card\n");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], (VCardContact{"Ann", "Smith", "Acme, Inc.", "Head of Research", {"+1 555 0100", "+1 555 0199"}}));
  EXPECT_EQ(cards[1].givenName, "Bo;b");
  EXPECT_TRUE(cards[1].familyName.empty());
}

TEST(VCard, AFolderThatCannotBeReadIsNotAuthorised) {
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-contacts-" + std::to_string(std::random_device{}()));
  EXPECT_FALSE(readContactsFolder(folder));
  std::filesystem::create_directories(folder / "work");
  std::ofstream(folder / "b.vcf") << "BEGIN:VCARD\nN:B;Bea\nEND:VCARD\n";
  std::ofstream(folder / "work" / "a.VCF") << "BEGIN:VCARD\nN:A;Al\nEND:VCARD\n";
  std::ofstream(folder / "notes.txt") << "BEGIN:VCARD\nN:X;Xi\nEND:VCARD\n";
  const auto contacts = readContactsFolder(folder);
  ASSERT_TRUE(contacts);
  ASSERT_EQ(contacts->size(), 2u);
  EXPECT_EQ((*contacts)[0].givenName, "Bea");
  EXPECT_EQ((*contacts)[1].givenName, "Al");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessary::platform
