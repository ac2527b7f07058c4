#include "Core/Domain/Identifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <unordered_set>

#include "Core/Domain/Language.h"
#include "Core/Json/Coding.h"
#include "Domain/DecodeFailure.h"

namespace tessary {
namespace {

using testing::decodeFailure;

template <class ID>
void expectMintedShape(std::string_view prefix) {
  SCOPED_TRACE(std::string(prefix));
  std::unordered_set<ID> seen;
  for (int i = 0; i < 50; ++i) {
    const ID id = ID::make();
    const std::string& text = id.rawValue();
    ASSERT_EQ(text.size(), prefix.size() + 36);
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    const std::string uuid = text.substr(prefix.size());
    for (std::size_t p = 0; p < uuid.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23) {
        EXPECT_EQ(uuid[p], '-') << text;
      } else {
        EXPECT_TRUE((uuid[p] >= '0' && uuid[p] <= '9') || (uuid[p] >= 'a' && uuid[p] <= 'f')) << text;
      }
    }
    EXPECT_EQ(uuid[14], '4') << "version 4: " << text;
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << "RFC 4122 variant: " << text;
    EXPECT_TRUE(seen.insert(id).second) << "minted twice: " << text;
  }
}

TEST(Identifiers, MintPrefixAndLowerCaseRandomUuid) {
  expectMintedShape<DocumentID>("doc_");
  expectMintedShape<SegmentID>("seg_");
  expectMintedShape<OutputID>("out_");
  expectMintedShape<NodeID>("node_");
  expectMintedShape<EdgeID>("edge_");
  EXPECT_EQ(DocumentID::make().rawValue().size(), 40u);
  EXPECT_EQ(NodeID::make().rawValue().size(), 41u);
}

TEST(Identifiers, KeepAnyTextAndStayDistinctTypes) {
  static_assert(!std::is_convertible_v<DocumentID, SegmentID>);
  static_assert(!std::is_constructible_v<DocumentID, SegmentID>);
  static_assert(!std::is_convertible_v<std::string, DocumentID>, "explicit only");

  for (const char* text : {"", " Doc_ABC ", "../x", "ünïcode"}) {
    const DocumentID id{text};
    EXPECT_EQ(id.rawValue(), text);
    EXPECT_EQ(id.description(), text);
  }
  EXPECT_EQ(DocumentID(""), DocumentID(""));
  EXPECT_NE(DocumentID(""), DocumentID("a"));
  EXPECT_NE(DocumentID("abc"), DocumentID("ABC"));
  EXPECT_EQ(std::hash<DocumentID>()(DocumentID("x")), std::hash<DocumentID>()(DocumentID("x")));
}

TEST(Identifiers, JsonIsTheBareString) {
  EXPECT_EQ(json::decodeText<DocumentID>(R"("abc")"), DocumentID("abc"));
  EXPECT_EQ(json::encodeText(DocumentID("abc")), R"("abc")");
  EXPECT_EQ(json::decodeText<EdgeID>(R"("")").rawValue(), "");
  for (const char* text : {"1", R"({"rawValue":"abc"})", "null", "[]"}) {
    SCOPED_TRACE(text);
    const auto failure = decodeFailure<DocumentID>(text);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), json::DecodingError::Kind::typeMismatch);
  }
}

TEST(Languages, KeepTheirCodeUnchanged) {
  EXPECT_EQ(Language::english().rawValue(), "en");
  EXPECT_EQ(Language::hindi().rawValue(), "hi");
  const Language upper = json::decodeText<Language>(R"("EN")");
  EXPECT_EQ(upper.rawValue(), "EN");
  EXPECT_NE(upper, Language::english());
  EXPECT_EQ(Language("en"), Language::english());
  EXPECT_EQ(json::encodeText(std::vector{Language::english(), Language("pt-BR")}), R"(["en","pt-BR"])");
  ASSERT_TRUE(decodeFailure<Language>("null"));
}

}  // namespace
}  // namespace tessary
