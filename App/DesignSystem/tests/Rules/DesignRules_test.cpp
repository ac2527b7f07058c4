#include <gtest/gtest.h>

#include "App/ContentServices/BuiltinTemplateID.h"
#include "App/DesignSystem/Rules/ClinicalNotice.h"
#include "App/DesignSystem/Rules/TemplateRegeneration.h"

namespace tessary::design {
namespace {

namespace TR = TemplateRegeneration;
using Template = TR::Template;

Output outputWith(OutputKind kind, std::optional<TemplateRecipe> recipe) {
  Output output{OutputID("out_1"), DocumentID("doc_1"), std::move(kind), {}, {}, Engine::gemmaE4B, {}};
  output.templateRecipe = std::move(recipe);
  return output;
}

Template make(std::string id, std::string name, std::string group = "Custom", bool builtin = false) {
  Template t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.group = std::move(group);
  t.prompt = "Summarise.";
  t.builtin = builtin;
  return t;
}

const std::string kSoapID = builtinTemplateID("clinical.soap");
const std::string kUserID = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string kOtherID = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

TEST(ClinicalNoticeTest, RecipeDecidesAloneAndCategoryOtherwise) {
  const std::string lowerSoap = *parsedUUID(kSoapID);
  struct Case {
    Output output;
    bool applies;
    const char* what;
  };
  const Case cases[] = {
      {outputWith(OutputKind::summary("soap"), TemplateRecipe{1, kSoapID, "SOAP", "p", "Clinical"}), true, "soap recipe"},
      {outputWith(OutputKind::summary("x"), TemplateRecipe{1, lowerSoap, "SOAP", "p", "Clinical"}), true, "lower case"},
      {outputWith(OutputKind::summary("soap"), TemplateRecipe{1, kUserID, "SOAP", "p", "Custom"}), false, "user recipe"},
      {outputWith(OutputKind::summary("soap"), TemplateRecipe{1, "soap", "SOAP", "p", "Custom"}), false, "not a UUID"},
      {outputWith(OutputKind::summary("soap"), std::nullopt), true, "clinical category"},
      {outputWith(OutputKind::summary("meeting"), std::nullopt), false, "other category"},
      {outputWith(OutputKind::create("soap"), std::nullopt), false, "created output"},
  };
  for (const Case& c : cases) EXPECT_EQ(clinicalNoticeApplies(c.output), c.applies) << c.what;
}

TEST(TemplateRegenerationTest, RecipesAreReplayedOrRefused) {
  const std::vector<Template> library = {make(kUserID, "Weekly Review")};
  struct Case {
    TemplateRecipe recipe;
    std::string category;
    std::string startsWith;
  };
  const Case refusals[] = {
      {{2, kUserID, "Weekly Review", "p", "Custom"}, "Weekly Review", "This summary was made by a newer version"},
      {{0, kUserID, "Weekly Review", "p", "Custom"}, "Weekly Review", "This summary records its instruction in an older"},
      {{1, "", " ", "p", "Custom"}, "Weekly Review", "This summary’s record of which template made it"},
      {{1, kUserID, "Weekly Review", " \n ", "Custom"}, "Weekly Review", "This summary’s recorded instruction is incomplete"},
      {{1, kUserID, "Other", "p", "Custom"}, "Weekly Review", "This summary’s records disagree"},
  };
  for (const Case& c : refusals) {
    const TR::Decision decision = TR::decide(c.category, c.recipe, library);
    const auto* refused = std::get_if<TR::Refuse>(&decision);
    ASSERT_NE(refused, nullptr) << c.startsWith;
    EXPECT_EQ(refused->sentence.rfind(c.startsWith, 0), 0u) << refused->sentence;
  }
  const TR::Decision replay = TR::decide("weekly review", TemplateRecipe{1, kOtherID, " Weekly Review ", "p", "G"}, {});
  const auto* recipe = std::get_if<TR::UseRecipe>(&replay);
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(recipe->template_.name, " Weekly Review ");
  EXPECT_EQ(recipe->template_.id, "7c9e6679-7425-40de-944b-e07fc1f90ae7");
  EXPECT_FALSE(recipe->template_.builtin);
}

TEST(TemplateRegenerationTest, LibraryByNameNeverPicksClinicalTemplates) {
  const std::vector<Template> library = {make(kSoapID, "SOAP", "Clinical", true), make(kUserID, "Standup"),
                                         make(kOtherID, " standup ")};
  EXPECT_EQ(std::get<TR::Refuse>(TR::decideFromLibrary("   ", library)).sentence,
            "Use “Summarize as” to choose a template for this recording.");
  EXPECT_EQ(std::get<TR::Refuse>(TR::decideFromLibrary("SOAP", library)).sentence,
            "The “SOAP” template isn’t here any more, and this summary predates recording which instruction made it "
            "— use “Summarize as” to pick one.");
  EXPECT_EQ(std::get<TR::Refuse>(TR::decideFromLibrary("STANDUP", library)).sentence,
            "More than one template is called “STANDUP”, so there is no way to tell which one made this — use "
            "“Summarize as” to pick the one you want.");
  EXPECT_TRUE(TR::decideFromLibrary("standup", {library[1]}) == TR::Decision(TR::UseLibrary{library[1]}));
}

TEST(TemplateRegenerationTest, MatchingTemplateForADictation) {
  const std::vector<Template> twins = {make(kUserID, "Notes"), make(kOtherID, "notes")};
  EXPECT_EQ(TR::matchingTemplate("Notes", kOtherID, twins)->id, kOtherID);
  EXPECT_FALSE(TR::matchingTemplate("Notes", std::nullopt, twins));
  EXPECT_FALSE(TR::matchingTemplate("Other", kOtherID, twins));
  EXPECT_FALSE(TR::matchingTemplate("Notes", kSoapID, {make(kUserID, "Notes")}));  // missing clinical template
  EXPECT_EQ(TR::matchingTemplate("Notes", "not a uuid", {make(kUserID, "Notes")})->id, kUserID);
  EXPECT_EQ(TR::matchingTemplate("SOAP", std::nullopt, {make(kSoapID, "SOAP", "Clinical", true)})->id, kSoapID);
}

TEST(TemplateRegenerationTest, GroupsAndMenuLabels) {
  const std::vector<Template> templates = {make("1", "a", "Clinical"), make("2", "b", "Custom"),
                                           make("3", "c", "Business"), make("4", "d", "Zeta"),
                                           make("5", "e", "alpha"),    make("6", "f", "business"),
                                           make("7", "g", "Business")};
  EXPECT_EQ(TR::groupOrder(templates),
            (std::vector<std::string>{"Business", "Custom", "Clinical", "Zeta", "alpha", "business"}));
  const auto grouped = TR::groupedTemplates(templates);
  ASSERT_EQ(grouped.front().first, "Business");
  EXPECT_EQ(grouped.front().second.size(), 2u);
  EXPECT_TRUE(TR::groupedTemplates({}).empty());

  const Template builtin = make("b1", "Standup", "General", true);
  const Template custom = make("u1", " standup ", "Custom");
  const Template twin = make("u2", " standup ", "Custom");
  EXPECT_EQ(TR::menuLabel(builtin, {builtin, custom}), "Standup");
  EXPECT_EQ(TR::menuLabel(custom, {builtin, custom}), " standup  (custom)");
  EXPECT_EQ(TR::menuLabel(custom, {custom, twin}), " standup ");
}

}  // namespace
}  // namespace tessary::design
