#pragma once
// What the fuzzers hold the readers to. A broken promise aborts, which libFuzzer reports with the input.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);        \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace brevora::fuzz {

// Lines as std::getline counts them: a last line without its newline still counts.
inline int LineCount(std::string_view text) {
    int lines = 0;
    for (char ch : text) lines += ch == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

}  // namespace brevora::fuzz
