// The seeds of a fuzz target, fuzz/corpus/<target>/, are models this build wrote: the tests
// replay them (each must restore and save again to its own bytes) as the restore fuzzer's are.
// With FAMILY_WRITE_SEEDS set in the environment, write_seed writes a model's seed first.
#pragma once

#include "save_bytes.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string corpus_directory(const std::string& target) {
    return (std::filesystem::path(FAMILY_SOURCE_DIR) / "fuzz" / "corpus" / target).string();
}

inline void write_seed(const std::string& target, const std::string& name, const ENTITY_LIST& model, bool text) {
    if (std::getenv("FAMILY_WRITE_SEEDS") == nullptr) return;
    std::filesystem::create_directories(corpus_directory(target));
    std::ofstream out(corpus_directory(target) + "/" + name, std::ios::binary);
    out << save_bytes(model, text);
}

// Restores every seed of the target, checks that it saves again to its own bytes, and hands
// the restored list to `lose`. Answers the number of seeds.
template <class Lose>
int replay_corpus(const std::string& target, Lose&& lose) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(corpus_directory(target)))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool text = !(bytes.size() >= 8 && std::memcmp(bytes.data(), "SOLCOREB", 8) == 0);
        ENTITY_LIST restored;
        const outcome result = restore_bytes(bytes, text, restored);
        EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        if (!result.ok()) continue;
        EXPECT_EQ(save_bytes(restored, text), bytes);
        lose(restored);
    }
    return static_cast<int>(paths.size());
}
