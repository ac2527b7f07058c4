// Compiles nothing: the target only builds a precompiled header.
