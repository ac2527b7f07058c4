#include "Gemma4/Tokenizer/SentencePieceModel.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Gemma4/Tokenizer/ProtobufWire.h"

namespace tessary::gemma4 {
namespace {

// Field numbers of sentencepiece_model.proto.
namespace model_proto {
constexpr std::uint32_t kPieces = 1, kTrainerSpec = 2, kNormalizerSpec = 3;
}
namespace piece_proto {
constexpr std::uint32_t kPiece = 1, kScore = 2, kType = 3;
}
namespace trainer_proto {
constexpr std::uint32_t kModelType = 3, kTreatWhitespaceAsSuffix = 24, kByteFallback = 35, kUnkPiece = 45,
                        kBosPiece = 46, kEosPiece = 47, kPadPiece = 48;
}
namespace normalizer_proto {
constexpr std::uint32_t kPrecompiledCharsmap = 2, kAddDummyPrefix = 3, kRemoveExtraWhitespaces = 4,
                        kEscapeWhitespaces = 5;
}

// Prefixed with the file's name by `parse`.
[[noreturn]] void invalid(const std::string& what) {
  throw TessaryError::invalidInput(what);
}

SentencePiece parsePiece(std::string_view bytes, std::size_t index) {
  SentencePiece piece;
  protobuf::WireReader reader(bytes);
  protobuf::Field field;
  while (reader.next(field)) {
    switch (field.number) {
      case piece_proto::kPiece:
        piece.piece = std::string(field.asBytes());
        break;
      case piece_proto::kScore:
        piece.score = field.asFloat();
        break;
      case piece_proto::kType: {
        const std::int32_t type = field.asInt32();
        if (type < 1 || type > 6)
          invalid("piece " + std::to_string(index) + " has unknown type " + std::to_string(type));
        piece.type = static_cast<PieceType>(type);
        break;
      }
      default:
        break;
    }
  }
  if (!std::isfinite(piece.score))
    invalid("piece " + std::to_string(index) + " has a score that is not finite");
  return piece;
}

void parseTrainerSpec(std::string_view bytes, SentencePieceModel& model) {
  protobuf::WireReader reader(bytes);
  protobuf::Field field;
  while (reader.next(field)) {
    switch (field.number) {
      case trainer_proto::kModelType: {
        const std::int32_t type = field.asInt32();
        if (type == 1 || type == 2) {
          model.algorithm = static_cast<SentencePieceAlgorithm>(type);
        } else if (type == 3 || type == 4) {
          throw TessaryError::unsupported("word and character models are not supported");
        } else {
          invalid("unknown model type " + std::to_string(type));
        }
        break;
      }
      case trainer_proto::kTreatWhitespaceAsSuffix:
        model.treatWhitespaceAsSuffix = field.asBool();
        break;
      case trainer_proto::kByteFallback:
        model.byteFallback = field.asBool();
        break;
      case trainer_proto::kUnkPiece:
        model.unknownPiece = std::string(field.asBytes());
        break;
      case trainer_proto::kBosPiece:
        model.bosPiece = std::string(field.asBytes());
        break;
      case trainer_proto::kEosPiece:
        model.eosPiece = std::string(field.asBytes());
        break;
      case trainer_proto::kPadPiece:
        model.padPiece = std::string(field.asBytes());
        break;
      default:
        break;
    }
  }
}

void parseNormalizerSpec(std::string_view bytes, SentencePieceModel& model) {
  protobuf::WireReader reader(bytes);
  protobuf::Field field;
  while (reader.next(field)) {
    switch (field.number) {
      case normalizer_proto::kPrecompiledCharsmap:
        model.precompiledCharsmap = std::string(field.asBytes());
        break;
      case normalizer_proto::kAddDummyPrefix:
        model.addDummyPrefix = field.asBool();
        break;
      case normalizer_proto::kRemoveExtraWhitespaces:
        model.removeExtraWhitespaces = field.asBool();
        break;
      case normalizer_proto::kEscapeWhitespaces:
        model.escapeWhitespaces = field.asBool();
        break;
      default:
        break;
    }
  }
}

void validate(const SentencePieceModel& model) {
  if (model.pieces.empty()) invalid("no pieces");
  std::unordered_set<std::string_view> seen;
  std::size_t unknowns = 0;
  std::size_t bytes = 0;
  for (std::size_t id = 0; id < model.pieces.size(); ++id) {
    const SentencePiece& piece = model.pieces[id];
    if (piece.piece.empty()) invalid("piece " + std::to_string(id) + " is empty");
    if (!seen.insert(piece.piece).second) invalid("piece \"" + piece.piece + "\" is defined twice");
    if (piece.type == PieceType::unknown) ++unknowns;
    if (piece.type == PieceType::byte) {
      unsigned int value = 0;
      char tail = 0;
      if (piece.piece.size() != 6 || std::sscanf(piece.piece.c_str(), "<0x%2X%c", &value, &tail) != 2 ||
          tail != '>' || piece.piece != bytePieceName(static_cast<std::uint8_t>(value))) {
        invalid("byte piece \"" + piece.piece + "\" is not of the form <0xNN>");
      }
      ++bytes;
    }
  }
  if (unknowns != 1) invalid("expected one unknown piece, found " + std::to_string(unknowns));
  if (model.byteFallback && bytes != 256) {
    invalid("byte fallback needs all 256 byte pieces, found " + std::to_string(bytes));
  }
}

}  // namespace

std::string bytePieceName(std::uint8_t byte) {
  char name[8];
  std::snprintf(name, sizeof name, "<0x%02X>", byte);
  return name;
}

SentencePieceModel SentencePieceModel::parse(std::string_view bytes, const std::string& source) {
  SentencePieceModel model;
  try {
    protobuf::WireReader reader(bytes);
    protobuf::Field field;
    while (reader.next(field)) {
      switch (field.number) {
        case model_proto::kPieces:
          model.pieces.push_back(parsePiece(field.asBytes(), model.pieces.size()));
          break;
        case model_proto::kTrainerSpec:
          parseTrainerSpec(field.asBytes(), model);
          break;
        case model_proto::kNormalizerSpec:
          parseNormalizerSpec(field.asBytes(), model);
          break;
        default:
          break;
      }
    }
    validate(model);
  } catch (const TessaryError& e) {
    if (e.kind() == TessaryError::Case::invalidInput)
      throw TessaryError::invalidInput(source + ": " + e.message());
    if (e.kind() == TessaryError::Case::unsupported)
      throw TessaryError::unsupported(source + ": " + e.message());
    throw;
  }
  return model;
}

SentencePieceModel SentencePieceModel::read(const std::filesystem::path& path) {
  return parse(files::readFile(path), path.string());
}

}  // namespace tessary::gemma4
