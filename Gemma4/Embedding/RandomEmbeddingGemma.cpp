#include "Gemma4/Embedding/RandomEmbeddingGemma.h"

#include <ATen/ops/randn.h>
#include <ATen/core/Generator.h>
#include <ATen/CPUGeneratorImpl.h>

#include <fstream>
#include <string>
#include <vector>

#include "Core/Files/AtomicFile.h"
#include "Core/Json/Json.h"
#include "Gemma4/Ops/Quantized.h"
#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Tokenizer/TinyTokenizerJson.h"

namespace tessary::gemma4 {
namespace {

constexpr std::int64_t kVocabulary = 300;
constexpr int kGroupSize = 32;

class Writer {
 public:
  explicit Writer(std::uint64_t seed, std::optional<int> bits) : generator_(at::make_generator<at::CPUGeneratorImpl>(seed)), bits_(bits) {}

  at::Tensor random(std::vector<std::int64_t> shape, double scale) {
    return at::randn(shape, generator_, at::TensorOptions().dtype(at::kFloat)) * scale;
  }
  void plain(const std::string& name, at::Tensor t) { tensors_.push_back({name, std::move(t)}); }
  void matrix(const std::string& prefix, std::int64_t out, std::int64_t in, double scale) {
    const at::Tensor w = random({out, in}, scale);
    if (!bits_) return plain(prefix + ".weight", w);
    const QuantizedTensor q = quantize(w, *bits_, kGroupSize);
    tensors_.push_back({prefix + ".weight", q.packed, DType::U32});
    plain(prefix + ".scales", q.scales);
    plain(prefix + ".biases", q.biases);
  }
  std::vector<StoredTensor> take() { return std::move(tensors_); }

 private:
  at::Generator generator_;
  std::optional<int> bits_;
  std::vector<StoredTensor> tensors_;
};

}  // namespace

EmbeddingGemmaConfig writeRandomEmbeddingGemma(const std::filesystem::path& folder, const RandomEncoderOptions& o) {
  std::filesystem::create_directories(folder);
  EmbeddingGemmaConfig c;
  c.hiddenSize = o.hiddenSize;
  c.intermediateSize = o.hiddenSize * 2;
  c.numHiddenLayers = o.layers;
  c.numAttentionHeads = 2;
  c.numKeyValueHeads = 1;
  c.headDim = 16;
  c.vocabSize = kVocabulary;
  c.maxPositionEmbeddings = 64;
  c.slidingWindow = o.slidingWindow;
  c.queryPreAttnScalar = 16;
  json::Json types = json::Json::array();
  for (std::int64_t i = 0; i < o.layers; ++i) {
    c.slidingLayers.push_back(i % 2 == 0);
    types.push_back(i % 2 == 0 ? "sliding_attention" : "full_attention");
  }
  json::Json config = {{"model_type", "gemma3_text"},
                       {"hidden_size", c.hiddenSize},
                       {"intermediate_size", c.intermediateSize},
                       {"num_hidden_layers", c.numHiddenLayers},
                       {"num_attention_heads", c.numAttentionHeads},
                       {"num_key_value_heads", c.numKeyValueHeads},
                       {"head_dim", c.headDim},
                       {"vocab_size", c.vocabSize},
                       {"max_position_embeddings", c.maxPositionEmbeddings},
                       {"sliding_window", c.slidingWindow},
                       {"query_pre_attn_scalar", c.queryPreAttnScalar},
                       {"rms_norm_eps", c.rmsNormEps},
                       {"rope_theta", c.ropeTheta},
                       {"rope_local_base_freq", c.ropeLocalBaseFreq},
                       {"layer_types", types}};
  if (o.quantizedBits) {
    config["quantization"] = {{"group_size", kGroupSize}, {"bits", *o.quantizedBits}};
    c.quantizationGroupSize = kGroupSize;
  }
  files::writeFileAtomically(folder / "config.json", config.dump(2));
  files::writeFileAtomically(folder / "tokenizer.json", tinyTokenizerJson(kVocabulary));

  Writer w(o.seed, o.quantizedBits);
  const std::int64_t h = c.hiddenSize, q = c.numAttentionHeads * c.headDim, kv = c.numKeyValueHeads * c.headDim;
  w.matrix("model.embed_tokens", kVocabulary, h, 1.0);
  for (std::int64_t i = 0; i < o.layers; ++i) {
    const std::string l = "model.layers." + std::to_string(i) + ".";
    w.matrix(l + "self_attn.q_proj", q, h, 0.2);
    w.matrix(l + "self_attn.k_proj", kv, h, 0.2);
    w.matrix(l + "self_attn.v_proj", kv, h, 0.2);
    w.matrix(l + "self_attn.o_proj", h, q, 0.2);
    w.matrix(l + "mlp.gate_proj", c.intermediateSize, h, 0.2);
    w.matrix(l + "mlp.up_proj", c.intermediateSize, h, 0.2);
    w.matrix(l + "mlp.down_proj", h, c.intermediateSize, 0.2);
    for (const char* norm : {"self_attn.q_norm", "self_attn.k_norm"}) w.plain(l + norm + ".weight", w.random({c.headDim}, 0.1));
    for (const char* norm : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                             "post_feedforward_layernorm"})
      w.plain(l + norm + ".weight", w.random({h}, 0.1));
  }
  w.plain("model.norm.weight", w.random({h}, 0.1));
  const std::int64_t wide = h * 4;
  if (!o.denseInFolders) {
    w.matrix("dense.0", wide, h, 0.2);
    w.matrix("dense.1", o.outputWidth, wide, 0.2);
    writeSafeTensors(folder / "model.safetensors", w.take());
  } else {
    writeSafeTensors(folder / "model.safetensors", w.take());
    Writer first(o.seed + 1, std::nullopt), second(o.seed + 2, std::nullopt);
    first.plain("linear.weight", first.random({wide, h}, 0.2));
    second.plain("linear.weight", second.random({o.outputWidth, wide}, 0.2));
    std::filesystem::create_directories(folder / "2_Dense");
    std::filesystem::create_directories(folder / "3_Dense");
    writeSafeTensors(folder / "2_Dense" / "model.safetensors", first.take());
    writeSafeTensors(folder / "3_Dense" / "model.safetensors", second.take());
  }
  return c;
}

}  // namespace tessary::gemma4
