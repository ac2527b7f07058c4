// The Gemma engine's own test support (scripted runtime, ready model folder),
// built into these tests so the router and managers also run over a real engine.
#include "../GemmaEngine/EngineFixture.cpp"  // NOLINT(bugprone-suspicious-include)
#include "../GemmaEngine/FakeRuntime.cpp"    // NOLINT(bugprone-suspicious-include)
