#include "Transcription/Transcribers/SpeechModelAssets.h"

#include <gtest/gtest.h>

#include "Core/tests/Files/TemporaryFolder.h"
#include "ModelFolders.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace testing;

AssetReadiness partial(std::vector<std::string> names) {
  return AssetReadiness::partial(std::move(names));
}

class SpeechModelAssetsTest : public ::testing::Test {
 protected:
  files::testing::TemporaryFolder root;
  const NemotronVariant variant{NemotronVariant::Bucket::latin, 560};
  fs::path variantFolder() const { return root / "nemotron-multilingual/latin/560ms"; }
  fs::path unifiedFolder() const { return root / "nemotron-labs-unified-asr/coreml"; }
};

TEST_F(SpeechModelAssetsTest, FoldersFollowTheLayout) {
  EXPECT_EQ(SpeechModelAssets::variantDirectory(variant, root.path()), variantFolder());
  EXPECT_EQ(UnifiedSpeechAssets::directory(root.path()), unifiedFolder());
  EXPECT_EQ(NemotronVariant(NemotronVariant::Bucket::multilingual, 2240).description(),
            "multilingual/2240ms");
  EXPECT_EQ(UnifiedSpeechAssets::requiredEntries[0],
            "nemotron_unified_encoder_streaming_70_2_5_int8.mlmodelc");
  EXPECT_EQ(UnifiedSpeechAssets::requiredEntries[1], "nemotron_unified_encoder_int8.mlmodelc");
}

TEST_F(SpeechModelAssetsTest, VariantOfALanguageCode) {
  EXPECT_EQ(NemotronVariant("EN-us", 560).subdirectory(), "latin/560ms");
  for (const char* code : {"ja", "auto", "", "ko"}) {
    EXPECT_EQ(NemotronVariant(code, 1120).bucket, NemotronVariant::Bucket::multilingual) << code;
  }
  EXPECT_EQ(fromRawValue<NemotronVariant::Bucket>("latin"), NemotronVariant::Bucket::latin);
  EXPECT_FALSE(fromRawValue<NemotronVariant::Bucket>("Latin"));
}

TEST_F(SpeechModelAssetsTest, AbsentEmptyOrNonFolderModelsAreMissing) {
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()), AssetReadiness::missing());
  EXPECT_EQ(UnifiedSpeechAssets::readiness(root.path()), AssetReadiness::missing());
  EXPECT_EQ(DiarizationAssets::readiness(root.path()), AssetReadiness::missing());

  fs::create_directories(variantFolder());
  fs::create_directories(unifiedFolder());
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()), AssetReadiness::missing());
  EXPECT_EQ(UnifiedSpeechAssets::readiness(root.path()), AssetReadiness::missing());

  writeFile(root / "speaker-diarization");  // a file where the folder should be
  EXPECT_EQ(DiarizationAssets::readiness(root.path()), AssetReadiness::missing());
}

TEST_F(SpeechModelAssetsTest, VariantProblemsComeInCheckOrder) {
  writeFile(variantFolder() / "metadata.json");
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()),
            partial({"tokenizer.json", "encoder.mlmodelc", "decoder_joint.mlmodelc"}));

  writeFile(variantFolder() / "tokenizer.json", "");  // empty counts as absent
  makeBundle(variantFolder() / "encoder.mlmodelc");
  makeBundle(variantFolder() / "decoder_joint_argmax.mlmodelc");
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()), partial({"tokenizer.json"}));

  writeFile(variantFolder() / "tokenizer.json");
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()), AssetReadiness::ready(variantFolder()));
}

TEST_F(SpeechModelAssetsTest, SymbolicLinksToFilesCountAndBrokenBundlesAreNamed) {
  makeCompleteVariant(variantFolder());
  writeFile(root / "elsewhere" / "tokenizer.json");
  fs::remove(variantFolder() / "tokenizer.json");
  fs::create_symlink(root / "elsewhere" / "tokenizer.json", variantFolder() / "tokenizer.json");
  EXPECT_TRUE(SpeechModelAssets::readiness(variant, root.path()).isReady());

  // The encoder's program names its weights, which are now gone; an extra
  // broken bundle is named too, in name order.
  fs::remove(variantFolder() / "encoder.mlmodelc" / "weights" / "weight.bin");
  fs::create_directories(variantFolder() / "aaa_extra.mlmodelc");
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()),
            partial({"aaa_extra.mlmodelc", "encoder.mlmodelc"}));
}

TEST_F(SpeechModelAssetsTest, ExtraBrokenBundlesOutsideTheFixedListsAreIgnored) {
  makeCompleteUnified(unifiedFolder());
  fs::create_directories(unifiedFolder() / "extra.mlmodelc");
  EXPECT_EQ(UnifiedSpeechAssets::readiness(root.path()), AssetReadiness::ready(unifiedFolder()));
}

TEST_F(SpeechModelAssetsTest, ProgramThatIsNotUtf8NeedsNoWeights) {
  makeCompleteVariant(variantFolder());
  writeFile(variantFolder() / "encoder.mlmodelc" / "model.mil",
            std::string("weights/weight.bin \xff\xfe", 21));
  fs::remove(variantFolder() / "encoder.mlmodelc" / "weights" / "weight.bin");
  EXPECT_TRUE(SpeechModelAssets::readiness(variant, root.path()).isReady());
}

TEST_F(SpeechModelAssetsTest, OrphanedPartialItemsReportOneInterruptedTransferLast) {
  writeFile(variantFolder() / "metadata.json");
  makeBundle(variantFolder() / "encoder.mlmodelc", true);
  makeBundle(variantFolder() / "decoder_joint.mlmodelc", true);
  fs::remove(variantFolder() / "encoder.mlmodelc" / "weights" / "weight.bin");
  writeFile(variantFolder() / "encoder.mlmodelc" / "weights" / "weight.bin.partial");
  writeFile(variantFolder() / "tokenizer.json.partial.1");
  EXPECT_EQ(SpeechModelAssets::readiness(variant, root.path()),
            partial({"tokenizer.json", "encoder.mlmodelc", "(interrupted transfer)"}));

  // Beside its finished counterpart a ".partial" item is no problem.
  makeCompleteVariant(variantFolder());
  EXPECT_TRUE(SpeechModelAssets::readiness(variant, root.path()).isReady());
}

TEST_F(SpeechModelAssetsTest, CompleteUnifiedFolderWithAnOrphanIsPartialWithOnlyTheTransfer) {
  makeCompleteUnified(unifiedFolder());
  writeFile(unifiedFolder() / ".hidden" / "blob.partial");
  EXPECT_EQ(UnifiedSpeechAssets::readiness(root.path()), partial({"(interrupted transfer)"}));
}

TEST_F(SpeechModelAssetsTest, UnifiedAndDiarizationListTheirMissingEntriesInOrder) {
  writeFile(unifiedFolder() / "vocab.json");
  const auto& required = UnifiedSpeechAssets::requiredEntries;
  EXPECT_EQ(UnifiedSpeechAssets::readiness(root.path()),
            partial({required[0], required[1], required[2], required[3]}));

  writeFile(root / "speaker-diarization" / "unrelated.txt");
  EXPECT_EQ(DiarizationAssets::readiness(root.path()),
            partial({"Embedding.mlmodelc", "FBank.mlmodelc", "PldaRho.mlmodelc", "Segmentation.mlmodelc",
                     "plda-parameters.json"}));
}

TEST_F(SpeechModelAssetsTest, UnifiedConfigurations) {
  const auto live = UnifiedSpeechAssets::liveConfig(UnifiedLanguage::de);
  const auto offline = UnifiedSpeechAssets::offlineConfig(UnifiedLanguage::de);
  EXPECT_EQ((std::array{live.leftContextFrames, live.chunkFrames, live.rightContextFrames}),
            (std::array{70, 2, 5}));
  EXPECT_EQ((std::array{offline.leftContextFrames, offline.chunkFrames, offline.rightContextFrames}),
            (std::array{70, 13, 13}));
  EXPECT_EQ(live.language, "de");
  EXPECT_EQ(offline.samplesPerFrame, 1280);
  EXPECT_FALSE(offline.blankIndex);
}

}  // namespace
}  // namespace tessary
